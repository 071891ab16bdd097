#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace pinora {

class AutoPastePlatform;
class DefaultsSuite;
struct AutoPasteConsentStore;

// Types Shift+Insert into the application in front after a card was put on the pasteboard
// and the focus went back to it, when the user has switched auto-paste on and allowed it.
//
// Shift+Insert, not Ctrl+V: terminals (xterm, VTE terminals, Konsole) take Ctrl+V as a
// control character, while GTK and Qt fields, browsers and terminals alike paste on
// Shift+Insert. Fields paste the clipboard and terminals the primary selection, so the
// clipboard is offered as the primary selection first; both then hold the card.
//
// The desktop asks no permission for synthetic key events, so the user's consent, given
// in Pinora, stands in for one: nothing is ever typed without it, nor outside an X11
// session with XTest, and auto-paste is never switched on by default.
class AutoPaste {
public:
    enum class PermissionStatus { granted, notGranted, needsReview };

    // Anything but notGranted: the user has at least consented.
    static bool hasAnyAccess(PermissionStatus status);
    // Anything but granted.
    static bool needsAction(PermissionStatus status);

    // A Boolean in the standard preferences; true means auto-paste is on.
    static inline const QString defaultsKey = QStringLiteral("menuBar.autoPaste");
    // A Boolean beside it: the user's consent to Pinora pressing keys for them. Views that
    // show the permission follow this key, wherever the consent was given.
    static inline const QString consentKey = QStringLiteral("menuBar.autoPasteConsent");
    // The consent kept under `consentKey` in `defaults`, which must outlive the store.
    static AutoPasteConsentStore consentStore(DefaultsSuite& defaults);

    // Where the user is taken to allow auto-paste: first a prompt that asks for consent,
    // after that the settings that hold the switch.
    struct Prompts {
        std::function<void()> askForConsent;
        std::function<void()> openSettings;
    };

    // `defaults` is normally the standard suite. Both references must outlive the object,
    // and the object must outlive every `perform` it started.
    AutoPaste(AutoPastePlatform& platform, DefaultsSuite& defaults, Prompts prompts = {});

    // Consent and XTest: granted; consent without XTest (no X11 session): needsReview;
    // no consent: notGranted.
    static PermissionStatus status(bool consent, bool canPostEvents);
    PermissionStatus permissionStatus();
    bool hasAnyPermission();

    // The stored switch; off while nothing is stored.
    bool isEnabled() const;
    void setEnabled(bool enabled);

    // Asks for consent once per run while there is none; otherwise opens the settings.
    void requestPermission();
    // Runs the consent prompt (`ask`) when one is installed: the tray panel keeps itself
    // open around it, so that the user comes back to the choice they were making.
    std::function<void(const std::function<void()>& ask)> aroundConsentPrompt;

    // Another program holds the keyboard (a password prompt, a screen lock).
    bool isSecureInputActive();

    // The primary selection set, then key down, 20 ms, key up. Every refusal ends quietly for the caller; the copy stays
    // on the pasteboard.
    QCoro::Task<> perform();

private:
    AutoPastePlatform& m_platform;
    DefaultsSuite& m_defaults;
    Prompts m_prompts;
    // The consent prompt was shown in this run; later requests go to the settings.
    bool m_didRequestAccess = false;
};

} // namespace pinora
