#pragma once

#include "AutoPastePlatform.h"

#include <memory>

namespace pinora {

// Auto-paste on X11: XTest key events, keys looked up through xkbcommon, the active
// window from _NET_ACTIVE_WINDOW. Uses a connection of its own to $DISPLAY, so it works
// whatever Qt platform the program runs on and never disturbs Qt's keyboard grabs.
class X11AutoPaste final : public AutoPastePlatform {
public:
    explicit X11AutoPaste(AutoPasteConsentStore consent = {});
    ~X11AutoPaste() override;

    bool hasConsent() const override;
    void setConsent(bool granted) override;
    bool canPostEvents() override;
    bool isSecureInputActive() override;
    std::optional<quint32> keyCodeFor(const QString& character,
                                      std::optional<quint32> preferred) override;
    std::optional<quint32> insertKeyCode() override;
    bool shareClipboardAsPrimary() override;
    ActiveWindow activeWindow() override;
    bool activate(const ActiveWindow& window) override;
    bool postKeyDown(quint32 keyCode, Qt::KeyboardModifiers modifiers) override;
    bool postKeyUp(quint32 keyCode, Qt::KeyboardModifiers modifiers) override;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace pinora
