#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pinora {

// The tray panel's mailbox: the main menu posts folder navigation and paste here while the
// panel has the keyboard, instead of sending them to the main window. One command waits at
// a time; a second send before the panel took the first replaces it. GUI thread only.
class MenuBarPanelActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the menu-bar controller.")
    Q_PROPERTY(qint64 token READ token NOTIFY tokenChanged)
public:
    struct Action {
        enum class Kind { selectFolder, nextFolder, previousFolder, pasteClipboard };
        Kind kind = Kind::pasteClipboard;
        // The 1-based slot of selectFolder.
        int slot = 0;

        static Action selectFolder(int slot) { return {Kind::selectFolder, slot}; }
        static Action of(Kind kind) { return {kind, 0}; }
        friend bool operator==(const Action&, const Action&) = default;
    };

    using QObject::QObject;

    const std::optional<Action>& pending() const { return m_pending; }
    qint64 token() const { return m_token; }

    // Stores the action, then rings: whoever the token wakes finds it already.
    void send(const Action& action);
    // The waiting action, which is cleared.
    std::optional<Action> take();

signals:
    void tokenChanged();

private:
    std::optional<Action> m_pending;
    qint64 m_token = 0;
};

} // namespace pinora
