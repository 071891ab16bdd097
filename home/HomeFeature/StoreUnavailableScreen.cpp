#include "StoreUnavailableScreen.h"

namespace pinora {

void StoreUnavailableScreen::setOffersReset(bool value)
{
    if (m_offersReset == value)
        return;
    m_offersReset = value;
    emit offersResetChanged();
}

void StoreUnavailableScreen::setResetting(bool value)
{
    if (m_isResetting == value)
        return;
    m_isResetting = value;
    emit isResettingChanged();
}

void StoreUnavailableScreen::setFailedAttempts(qint64 value)
{
    const bool first = !m_failedAttemptsSet;
    m_failedAttemptsSet = true;
    if (m_failedAttempts == value)
        return;
    m_failedAttempts = value;
    emit failedAttemptsChanged();
    if (!first)
        emit attemptFailed();
}

void StoreUnavailableScreen::tryAgain()
{
    if (m_isResetting)
        return;
    emit tryAgainRequested();
}

void StoreUnavailableScreen::askReset()
{
    if (m_isResetting || !m_offersReset)
        return;
    setConfirmingReset(true);
}

void StoreUnavailableScreen::confirmReset()
{
    if (!m_confirmingReset)
        return;
    setConfirmingReset(false);
    emit resetRequested();
}

void StoreUnavailableScreen::cancelReset()
{
    setConfirmingReset(false);
}

void StoreUnavailableScreen::setConfirmingReset(bool value)
{
    if (m_confirmingReset == value)
        return;
    m_confirmingReset = value;
    emit confirmingResetChanged();
}

} // namespace pinora
