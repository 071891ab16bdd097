#pragma once

#include "AutoPastePlatform.h"

#include <QHash>
#include <QList>

namespace pinora {

// Auto-paste for tests: a scripted desktop that records the key events it is given.
class MemoryAutoPaste final : public AutoPastePlatform {
public:
    struct KeyEvent {
        quint32 keyCode = 0;
        Qt::KeyboardModifiers modifiers;
        bool down = false;
        friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
    };

    bool hasConsent() const override { return consent; }
    void setConsent(bool granted) override { consent = granted; }
    bool canPostEvents() override { return eventsPossible; }
    bool isSecureInputActive() override { return secureInput; }
    std::optional<quint32> keyCodeFor(const QString& character,
                                      std::optional<quint32> preferred) override;
    std::optional<quint32> insertKeyCode() override { return insertKey; }
    bool shareClipboardAsPrimary() override;
    ActiveWindow activeWindow() override { return active; }
    bool activate(const ActiveWindow& window) override;
    bool postKeyDown(quint32 keyCode, Qt::KeyboardModifiers modifiers) override;
    bool postKeyUp(quint32 keyCode, Qt::KeyboardModifiers modifiers) override;

    bool consent = false;
    bool eventsPossible = true;
    bool secureInput = false;
    // Character (lower case) -> the keys that type it.
    QHash<QString, QList<quint32>> layout{{QStringLiteral("v"), {55}}};
    std::optional<quint32> insertKey = 118;
    // Whether the clipboard is ours to share, and how often it was shared.
    bool ownsClipboard = true;
    int primaryShares = 0;
    ActiveWindow active;
    QList<KeyEvent> posted;

private:
    bool post(quint32 keyCode, Qt::KeyboardModifiers modifiers, bool down);
};

} // namespace pinora
