#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace pinora {

// Brings the main window's menu bar back to rest once none of its menus is open. The
// controls' bar stays in its open mode when a menu closes while the pointer rests on that
// menu's title, taking the close for a press on the title that its release will toggle; a
// menu closed from the keyboard there (Escape, an entry chosen with Return) left the title
// lit, and the next title the pointer passed opened its menu without a click. GUI thread
// only.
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
    void settleLater();

private:
    void settle();

    QPointer<QQuickItem> m_bar;
    std::vector<QMetaObject::Connection> m_menus;
};

} // namespace pinora
