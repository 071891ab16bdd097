/*
 * Decides whether a paste keystroke may be sent, and sends it. perform goes through the switch,
 * the permission, secure input and the key code in that order, and stops at the first refusal,
 * before any key is posted. It shares m_didRequestAccess with requestPermission, so the two
 * together raise the consent prompt at most once per object.
 */
#include "AutoPaste.h"

#include "AutoPastePlatform.h"
#include "DefaultsSuite.h"
#include "Log.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace pinora {

bool AutoPaste::hasAnyAccess(PermissionStatus status)
{
    // needsReview passes this test and needsAction alike: the user agreed, but keys cannot be
    // sent.
    return status != PermissionStatus::notGranted;
}

bool AutoPaste::needsAction(PermissionStatus status)
{
    return status != PermissionStatus::granted;
}

AutoPaste::AutoPaste(AutoPastePlatform& platform, DefaultsSuite& defaults, Prompts prompts)
    : m_platform(platform), m_defaults(defaults), m_prompts(std::move(prompts))
{
}

AutoPasteConsentStore AutoPaste::consentStore(DefaultsSuite& defaults)
{
    // A missing value counts as no consent.
    return {[&defaults] { return defaults.boolValue(consentKey).value_or(false); },
            [&defaults](bool granted) { defaults.setBool(consentKey, granted); }};
}

AutoPaste::PermissionStatus AutoPaste::status(bool consent, bool canPostEvents)
{
    if (!consent)
        return PermissionStatus::notGranted;
    return canPostEvents ? PermissionStatus::granted : PermissionStatus::needsReview;
}

AutoPaste::PermissionStatus AutoPaste::permissionStatus()
{
    const bool consent = m_platform.hasConsent();
    // The platform is asked about key events only once there is consent.
    return status(consent, consent && m_platform.canPostEvents());
}

bool AutoPaste::hasAnyPermission()
{
    return hasAnyAccess(permissionStatus());
}

bool AutoPaste::isEnabled() const
{
    return m_defaults.boolValue(defaultsKey).value_or(false);
}

void AutoPaste::setEnabled(bool enabled)
{
    m_defaults.setBool(defaultsKey, enabled);
}

void AutoPaste::requestPermission()
{
    if (permissionStatus() == PermissionStatus::notGranted && !m_didRequestAccess) {
        // Set before the prompt runs, so a call made from inside it does not ask again. It is set
        // even when no prompt is installed.
        m_didRequestAccess = true;
        if (!m_prompts.askForConsent)
            return;
        // The hook gets the prompt and has to call it itself.
        if (aroundConsentPrompt)
            aroundConsentPrompt(m_prompts.askForConsent);
        else
            m_prompts.askForConsent();
        return;
    }
    if (m_prompts.openSettings)
        m_prompts.openSettings();
}

bool AutoPaste::isSecureInputActive()
{
    return m_platform.isSecureInputActive();
}

QCoro::Task<> AutoPaste::perform()
{
    if (!isEnabled())
        co_return;
    const PermissionStatus permission = permissionStatus();
    if (permission != PermissionStatus::granted) {
        qCInfo(log::autopaste) << "auto-paste: no accessibility permission; copied only";
        // The flag is tested here as well, because a second requestPermission would open the
        // settings on every paste.
        if (permission == PermissionStatus::notGranted && !m_didRequestAccess)
            requestPermission();
        co_return;
    }
    if (isSecureInputActive()) {
        qCInfo(log::autopaste) << "auto-paste: focused field uses secure input; copied only";
        co_return;
    }
    const std::optional<quint32> key = m_platform.insertKeyCode();
    if (!key) {
        qCInfo(log::autopaste) << "auto-paste: the keyboard map has no Insert key; copied only";
        co_return;
    }
    // Without it a terminal would paste whatever was selected last instead of the card.
    if (!m_platform.shareClipboardAsPrimary())
        qCInfo(log::autopaste) << "auto-paste: the clipboard changed hands; primary selection not set";
    // If the press fails, no key is down, so there is nothing to release.
    if (!m_platform.postKeyDown(*key, Qt::ShiftModifier)) {
        qCCritical(log::autopaste) << "auto-paste: could not create the keyboard event";
        co_return;
    }
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
    co_await std::move(pause);
    // Uses the key code looked up before the pause, so the key that went down is the one released.
    m_platform.postKeyUp(*key, Qt::ShiftModifier);
    qCInfo(log::autopaste) << "auto-paste: sent Shift+Insert";
}

} // namespace pinora
