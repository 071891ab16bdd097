/*
 * Runs a one-shot timer only while the page is visible, someone is signed in and the button has
 * not yet been shown; a change to either input goes through restart().
 */
#include "OnboardingSignInExit.h"

namespace pinora {

OnboardingSignInExit::OnboardingSignInExit(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A single-shot timer is already inactive when its timeout runs, so isCounting reads false
        // here.
        emit isCountingChanged();
        if (m_showsExit)
            return;
        m_showsExit = true;
        emit showsExitChanged();
    });
}

void OnboardingSignInExit::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit inputsChanged();
    restart();
}

void OnboardingSignInExit::setSignedIn(bool signedIn)
{
    if (signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    emit inputsChanged();
    restart();
}

void OnboardingSignInExit::restart()
{
    // Read before stop(), so that a count cut short is still announced.
    const bool wasCounting = m_timer.isActive();
    m_timer.stop();
    if (m_visible && m_signedIn && !m_showsExit)
        m_timer.start();
    if (wasCounting || m_timer.isActive())
        emit isCountingChanged();
}

} // namespace pinora
