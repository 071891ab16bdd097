#pragma once

#include <QString>
#include <Qt>

#include <functional>
#include <optional>

namespace pinora {

// The window that had the focus, kept so that a paste can go back to it.
struct ActiveWindow {
    quint32 window = 0;
    // The process that owns it (_NET_WM_PID), when the window says.
    std::optional<qint64> pid;

    bool isValid() const { return window != 0; }
    friend bool operator==(const ActiveWindow&, const ActiveWindow&) = default;
};

// Where Pinora keeps the user's consent to synthetic key events; the preferences layer
// backs it. Without one, consent lives in memory and starts refused.
struct AutoPasteConsentStore {
    std::function<bool()> read;
    std::function<void(bool)> write;
};

// What auto-paste needs of the desktop: a permission, a secure-input test, the key that
// types a character in the current layout, the Insert key, the primary selection, the
// window to paste into, and key events.
//
// X11 asks no permission for synthetic input, so Pinora's own consent stands in for it:
// events are only posted once the user has granted it here. Never granted by default.
class AutoPastePlatform {
public:
    virtual ~AutoPastePlatform() = default;

    virtual bool hasConsent() const = 0;
    virtual void setConsent(bool granted) = 0;

    // Whether synthetic key events reach other programs at all (an X11 session with XTest).
    virtual bool canPostEvents() = 0;

    // Consent given and events possible: what the system's permission stands for.
    bool isPermitted() { return hasConsent() && canPostEvents(); }

    // Another program holds the keyboard (a password prompt, a screen lock).
    virtual bool isSecureInputActive() = 0;

    // The key code that types `character` (compared lower-cased) without modifiers: in
    // the current layout first, then in the other layouts of the keymap. Among several
    // keys of one layout the preferred one wins, else the lowest. Nothing when no key
    // types it; callers must then type nothing rather than guess a key.
    virtual std::optional<quint32> keyCodeFor(const QString& character,
                                              std::optional<quint32> preferred = std::nullopt) = 0;

    // The key code of the Insert key, whatever the layout; nothing in a keymap without one.
    virtual std::optional<quint32> insertKeyCode() = 0;

    // Offers what the clipboard holds as the primary selection too, so that a program that
    // pastes the selection on Shift+Insert (xterm, VTE terminals, Konsole) gets the same
    // text as one that pastes the clipboard (GTK and Qt fields). Only while Pinora holds
    // the clipboard: another owner's data would have to be waited for. False when nothing
    // was offered.
    virtual bool shareClipboardAsPrimary() = 0;

    // The window that has the focus now.
    virtual ActiveWindow activeWindow() = 0;
    // Gives the focus back to a kept window.
    virtual bool activate(const ActiveWindow& window) = 0;

    // Presses the modifiers and then the key, or releases the key and then the
    // modifiers. A press is refused (false, nothing posted) without permission, and a
    // press that fails part-way releases what went down before it. A release is never
    // refused while a key we pressed is still down.
    virtual bool postKeyDown(quint32 keyCode, Qt::KeyboardModifiers modifiers) = 0;
    virtual bool postKeyUp(quint32 keyCode, Qt::KeyboardModifiers modifiers) = 0;
};

} // namespace pinora
