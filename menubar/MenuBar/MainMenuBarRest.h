#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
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
// nothing. GUI thread only.
class MainMenuBarRest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* bar READ bar WRITE setBar NOTIFY barChanged)
public:
    explicit MainMenuBarRest(QObject* parent = nullptr);

    QQuickItem* bar() const { return m_bar; }
    void setBar(QQuickItem* bar);

signals:
    void barChanged();

private slots:
    // The bar's menus are known by their meta-objects alone: the controls export no classes.
    void followMenus();
    void noteOpening();
    void settleLater();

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
};

} // namespace pinora
