/*
 * Watches for consent while the page is current and then settles the auto-paste switch. Changes of
 * environment or page go through restart(); that, the timer and grant() meet in check(), which
 * either keeps the timer running or stops it and calls permissionArrived(). Results are published
 * through setState().
 */
#include "OnboardingAccessCheck.h"

#include "AutoPaste.h"
#include "AutoPastePlatform.h"
#include "DefaultsSuite.h"
#include "OnboardingEnvironment.h"

namespace pinora {

OnboardingAccessCheck::OnboardingAccessCheck(QObject* parent) : QObject(parent)
{
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &OnboardingAccessCheck::check);
}

void OnboardingAccessCheck::setEnvironment(OnboardingEnvironment* environment)
{
    if (environment == m_environment)
        return;
    m_environment = environment;
    emit environmentChanged();
    restart();
}

void OnboardingAccessCheck::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit isActiveChanged();
    restart();
}

void OnboardingAccessCheck::grant()
{
    // Consent is given on the page the user sees, never through one that is off screen.
    if (!m_environment || !m_active)
        return;
    // Set before check() runs, because permissionArrived() uses it to decide whether a stored
    // "off" may be overridden.
    if (!m_didRequest) {
        m_didRequest = true;
        emit stateChanged();
    }
    m_environment->services().platform.setConsent(true);
    // Tested again because a slot on stateChanged may already have made the page inactive.
    if (m_active)
        check();
}

void OnboardingAccessCheck::restart()
{
    stopPolling();
    if (!m_environment)
        return;
    if (!m_active) {
        const bool granted = isGranted();
        // The switch counts as on only together with the permission: stored on without consent is
        // reported as false, false.
        setState(granted, granted && storedSwitch());
        return;
    }
    // The first check runs at once: a page that becomes current with consent already
    // given confirms it without a wait.
    check();
}

void OnboardingAccessCheck::check()
{
    if (!m_environment || !m_active) {
        stopPolling();
        return;
    }
    if (isGranted()) {
        stopPolling();
        permissionArrived();
        return;
    }
    // The timer repeats, so later ticks without consent skip this and isPollingChanged is sent
    // once per run.
    if (!m_poll.isActive()) {
        m_poll.start();
        emit isPollingChanged();
    }
}

void OnboardingAccessCheck::permissionArrived()
{
    AutoPaste& autoPaste = m_environment->services().autoPaste;
    // An invalid value means the key was never written. This is read before setEnabled(): a stored
    // false without a request stays off.
    const bool neverStored =
        !m_environment->services().standardDefaults.value(AutoPaste::defaultsKey).isValid();
    if (m_didRequest || neverStored)
        autoPaste.setEnabled(true);
    // Read back rather than assumed true, since an earlier "off" may have been kept.
    setState(true, storedSwitch());
}

bool OnboardingAccessCheck::isGranted() const
{
    return m_environment->services().autoPaste.permissionStatus()
        == AutoPaste::PermissionStatus::granted;
}

bool OnboardingAccessCheck::storedSwitch() const
{
    return m_environment->services().standardDefaults.boolValue(AutoPaste::defaultsKey)
        .value_or(false);
}

void OnboardingAccessCheck::setState(bool hasPermission, bool autoPasteOn)
{
    // didRequest is not compared here, which is why grant() sends stateChanged itself.
    if (hasPermission == m_hasPermission && autoPasteOn == m_autoPasteOn)
        return;
    m_hasPermission = hasPermission;
    m_autoPasteOn = autoPasteOn;
    emit stateChanged();
}

void OnboardingAccessCheck::stopPolling()
{
    if (!m_poll.isActive())
        return;
    m_poll.stop();
    emit isPollingChanged();
}

} // namespace pinora
