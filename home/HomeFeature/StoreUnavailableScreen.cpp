/*
 * Turns a few values set from outside into the screen's texts, its reset offer and its
 * confirmation step. Each setter ignores an unchanged value and stores a new one before it emits,
 * so handlers read the new state. Title and message share spaceChanged, since both depend on the
 * space and missing flags. A reset takes two calls, askReset and then confirmReset; like a retry,
 * it ends in a signal and does no work here.
 */
#include "StoreUnavailableScreen.h"

#include "L10n.h"

#include <QLocale>

namespace pinora {

QString StoreUnavailableScreen::title() const
{
    // Want of space wins over a missing library when both are set; message follows the same order.
    if (m_isShortOfSpace)
        return l10n::text(QStringLiteral("store.noSpace.title"));
    return l10n::text(m_isLibraryMissing ? QStringLiteral("store.missing.title")
                                         : QStringLiteral("store.unavailable.title"));
}

QString StoreUnavailableScreen::message() const
{
    if (!m_isShortOfSpace)
        return l10n::text(m_isLibraryMissing ? QStringLiteral("store.missing.message")
                                             : QStringLiteral("store.unavailable.message"));
    if (m_spaceNeeded <= 0)
        return l10n::text(QStringLiteral("store.noSpace.message"));
    // Shown as the desktop shows sizes, in decimal units ("1.5 GB" is 1,500,000,000 bytes),
    // rounded to one decimal.
    const QString amount =
        QLocale().formattedDataSize(m_spaceNeeded, 1, QLocale::DataSizeSIFormat);
    return l10n::tr(QStringLiteral("store.noSpace.needed %@"), amount);
}

void StoreUnavailableScreen::setOffersReset(bool value)
{
    if (m_offersReset == value)
        return;
    // showsReset is derived, so its value is taken before the change to emit its signal only when
    // it flips.
    const bool showed = showsReset();
    m_offersReset = value;
    emit offersResetChanged();
    if (showsReset() != showed)
        emit showsResetChanged();
}

void StoreUnavailableScreen::setShortOfSpace(bool value)
{
    if (m_isShortOfSpace == value)
        return;
    const bool showed = showsReset();
    m_isShortOfSpace = value;
    // An open confirmation must not outlast the offer: with the offer on and the confirmation up,
    // a shortage closes it before the change is announced.
    if (!showsReset())
        setConfirmingReset(false);
    emit spaceChanged();
    if (showsReset() != showed)
        emit showsResetChanged();
}

void StoreUnavailableScreen::setSpaceNeeded(qint64 bytes)
{
    if (m_spaceNeeded == bytes)
        return;
    m_spaceNeeded = bytes;
    emit spaceChanged();
}

void StoreUnavailableScreen::setLibraryMissing(bool value)
{
    if (m_isLibraryMissing == value)
        return;
    m_isLibraryMissing = value;
    emit spaceChanged();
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
    // Noted before the equality test, so a first value of 0 counts as the start. Then 0 to 1 emits
    // attemptFailed, while a first value of 2 emits only failedAttemptsChanged.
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
    if (m_isResetting || !showsReset())
        return;
    setConfirmingReset(true);
}

void StoreUnavailableScreen::confirmReset()
{
    if (!m_confirmingReset)
        return;
    // Closed before the request goes out, so a second confirm emits nothing.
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
