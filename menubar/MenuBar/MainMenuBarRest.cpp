#include "MainMenuBarRest.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlListReference>
#include <QQuickWindow>

namespace pinora {

MainMenuBarRest::MainMenuBarRest(QObject* parent)
    : QObject(parent)
{
}

void MainMenuBarRest::setBar(QQuickItem* bar)
{
    if (m_bar == bar)
        return;
    if (m_bar)
        disconnect(m_bar, nullptr, this, nullptr);
    m_bar = bar;
    if (m_bar)
        connect(m_bar, SIGNAL(menusChanged()), this, SLOT(followMenus()));
    followMenus();
    emit barChanged();
}

void MainMenuBarRest::followMenus()
{
    for (const QMetaObject::Connection& connection : m_menus)
        disconnect(connection);
    m_menus.clear();
    if (!m_bar)
        return;
    const QQmlListReference menus(m_bar, "menus");
    for (qsizetype i = 0; i < menus.count(); ++i)
        m_menus.push_back(connect(menus.at(i), SIGNAL(closed()), this, SLOT(settleLater())));
}

void MainMenuBarRest::settleLater()
{
    // The bar moves from one menu to the next by closing the first before it opens the next.
    QMetaObject::invokeMethod(this, &MainMenuBarRest::settle, Qt::QueuedConnection);
}

void MainMenuBarRest::settle()
{
    // A press on the title of the open menu closed it: the bar toggles on the release.
    if (!m_bar || QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const QQmlListReference menus(m_bar, "menus");
    for (qsizetype i = 0; i < menus.count(); ++i) {
        if (menus.at(i)->property("visible").toBool())
            return;
    }
    // Up leaves the open mode, as it does for the keyboard, and does nothing at rest; the
    // bar then hands the keyboard to its title, and it goes back where it was.
    QQuickWindow* window = m_bar->window();
    const QPointer<QQuickItem> focus = window ? window->activeFocusItem() : nullptr;
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(m_bar, &up);
    if (focus && window->activeFocusItem() != focus)
        focus->forceActiveFocus(Qt::PopupFocusReason);
}

} // namespace pinora
