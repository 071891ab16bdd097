#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;

namespace pinora {

// An invisible item that gives its window Copy and Paste of its own: the standard copy
// and paste keys (Ctrl+C, Ctrl+V and their Insert variants) pressed in the window reach
// it when nothing focused in the window takes them first, so a focused text field keeps
// its own copy and paste. It acts only while its window is the active one, and only for
// the commands its host currently offers; a command not offered leaves the key alone.
//
//     WindowPasteResponder {
//         canPaste: !selection.isActive
//         onPasteRequested: screen.paste()
//     }
class WindowPasteResponder : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Whether the host offers the command at all; the matching signal is its action.
    Q_PROPERTY(bool canCopy READ canCopy WRITE setCanCopy NOTIFY commandsChanged)
    Q_PROPERTY(bool canPaste READ canPaste WRITE setCanPaste NOTIFY commandsChanged)
    // Whether the command would run now: offered and the window active. Menus enable
    // their Copy and Paste entries by these.
    Q_PROPERTY(bool copyAvailable READ copyAvailable NOTIFY availabilityChanged)
    Q_PROPERTY(bool pasteAvailable READ pasteAvailable NOTIFY availabilityChanged)

public:
    explicit WindowPasteResponder(QQuickItem* parent = nullptr);
    ~WindowPasteResponder() override;

    bool canCopy() const { return m_canCopy; }
    void setCanCopy(bool on);
    bool canPaste() const { return m_canPaste; }
    void setCanPaste(bool on);

    bool copyAvailable() const { return m_canCopy && isWindowActive(); }
    bool pasteAvailable() const { return m_canPaste && isWindowActive(); }

    // The window the responder currently serves; none while it is in no window.
    QQuickWindow* installedIn() const { return m_installedIn; }

    // What the menu commands run; each does nothing unless its command is available.
    Q_INVOKABLE bool copy();
    Q_INVOKABLE bool paste();

signals:
    void commandsChanged();
    void availabilityChanged();
    void copyRequested();
    void pasteRequested();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void install(QQuickWindow* window);
    void uninstall();
    bool isWindowActive() const;
    // Whether whatever has focus in the window handles this key itself.
    bool focusTakes(const QKeyEvent& key) const;
    void publishAvailability();

    QPointer<QQuickWindow> m_installedIn;
    QMetaObject::Connection m_activeWatch;
    bool m_canCopy = false;
    bool m_canPaste = false;
    bool m_copyAvailable = false;
    bool m_pasteAvailable = false;
};

} // namespace pinora
