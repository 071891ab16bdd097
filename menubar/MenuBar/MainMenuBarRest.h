#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace pinora {

// Brings the main window's menu bar back to rest once none of its menus is open, with the
// keyboard where it was before the first of them opened.
//
// The controls' bar stays in its open mode when a menu closes while the pointer rests on
// that menu's title, taking the close for a press on the title that its release will
// toggle; a menu closed from the keyboard there (Escape, an entry chosen with Return) left
// the title lit, and the next title the pointer passed opened its menu without a click.
// And a closing menu hands the keyboard to the window itself, where typing reached
// nothing.
//
// It also tells whether a modal popup of the window (a sheet, a question, a file dialog)
// holds it: no click or key reaches the bar's titles then, and the bar shows itself
// inactive. GUI thread only.
class MainMenuBarRest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* bar READ bar WRITE setBar NOTIFY barChanged)
    Q_PROPERTY(bool windowHeld READ windowHeld NOTIFY windowHeldChanged)
public:
    explicit MainMenuBarRest(QObject* parent = nullptr);

    QQuickItem* bar() const { return m_bar; }
    void setBar(QQuickItem* bar);
    bool windowHeld() const { return m_windowHeld; }

signals:
    void barChanged();
    void windowHeldChanged();

private slots:
    // The bar's menus are known by their meta-objects alone: the controls export no classes.
    void followMenus();
    void noteOpening();
    void settleLater();
    // The popups of the window live in its overlay, made with the first of them; they too
    // are known by their meta-objects alone.
    void followWindow();
    void followOverlay();
    void checkHeld();

private:
    bool isAnyMenuOpen() const;
    void settle();
    void giveBackKeyboard();

    QPointer<QQuickItem> m_bar;
    std::vector<QMetaObject::Connection> m_menus;
    // Whether a menu of the bar has opened since it was last at rest, and what had the
    // keyboard then.
    bool m_open = false;
    QPointer<QQuickItem> m_keyboard;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_content;
    QPointer<QQuickItem> m_overlay;
    bool m_windowHeld = false;
};

} // namespace pinora
