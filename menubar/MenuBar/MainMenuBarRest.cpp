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
    if (m_bar) {
        connect(m_bar, SIGNAL(menusChanged()), this, SLOT(followMenus()));
        connect(m_bar, &QQuickItem::windowChanged, this, &MainMenuBarRest::followWindow);
    }
    followMenus();
    followWindow();
    emit barChanged();
}

void MainMenuBarRest::followWindow()
{
    QQuickWindow* window = m_bar ? m_bar->window() : nullptr;
    if (window == m_window)
        return;
    if (m_content)
        disconnect(m_content, nullptr, this, nullptr);
    m_window = window;
    m_content = m_window ? m_window->contentItem() : nullptr;
    if (m_content)
        connect(m_content, &QQuickItem::childrenChanged, this, &MainMenuBarRest::followOverlay);
    followOverlay();
}

void MainMenuBarRest::followOverlay()
{
    QQuickItem* overlay = nullptr;
    if (m_content) {
        for (QQuickItem* item : m_content->childItems()) {
            if (item->inherits("QQuickOverlay"))
                overlay = item;
        }
    }
    if (overlay != m_overlay) {
        if (m_overlay)
            disconnect(m_overlay, nullptr, this, nullptr);
        m_overlay = overlay;
        if (m_overlay)
            connect(m_overlay, &QQuickItem::childrenChanged, this, &MainMenuBarRest::checkHeld);
    }
    checkHeld();
}

void MainMenuBarRest::checkHeld()
{
    bool held = false;
    if (m_overlay) {
        for (QQuickItem* item : m_overlay->childItems()) {
            // A popup's own item sits in the overlay, the popup is its QObject parent.
            QObject* popup = item->parent();
            if (!popup || !popup->inherits("QQuickPopup"))
                continue;
            connect(popup, SIGNAL(visibleChanged()), this, SLOT(checkHeld()),
                    Qt::UniqueConnection);
            connect(popup, SIGNAL(modalChanged()), this, SLOT(checkHeld()),
                    Qt::UniqueConnection);
            held = held ||
                   (popup->property("modal").toBool() && popup->property("visible").toBool());
        }
    }
    if (held == m_windowHeld)
        return;
    m_windowHeld = held;
    emit windowHeldChanged();
}

void MainMenuBarRest::followMenus()
{
    for (const QMetaObject::Connection& connection : m_menus)
        disconnect(connection);
    m_menus.clear();
    if (!m_bar)
        return;
    const QQmlListReference menus(m_bar, "menus");
    for (qsizetype i = 0; i < menus.count(); ++i) {
        m_menus.push_back(connect(menus.at(i), SIGNAL(aboutToShow()), this, SLOT(noteOpening())));
        m_menus.push_back(connect(menus.at(i), SIGNAL(closed()), this, SLOT(settleLater())));
    }
}

void MainMenuBarRest::noteOpening()
{
    // The bar moving on to the next menu is no new opening: by then the keyboard has left.
    if (m_open || !m_bar)
        return;
    m_open = true;
    QQuickWindow* window = m_bar->window();
    m_keyboard = window ? window->activeFocusItem() : nullptr;
}

void MainMenuBarRest::settleLater()
{
    // The bar moves from one menu to the next by closing the first before it opens the next.
    QMetaObject::invokeMethod(this, &MainMenuBarRest::settle, Qt::QueuedConnection);
}

bool MainMenuBarRest::isAnyMenuOpen() const
{
    const QQmlListReference menus(m_bar, "menus");
    for (qsizetype i = 0; i < menus.count(); ++i) {
        if (menus.at(i)->property("visible").toBool())
            return true;
    }
    return false;
}

void MainMenuBarRest::settle()
{
    if (!m_bar || isAnyMenuOpen())
        return;
    // Up leaves the open mode, as it does for the keyboard, and does nothing at rest. Not
    // while a button is held: a press on the title of the open menu closed it, and the bar
    // toggles out of its open mode on the release.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QCoreApplication::sendEvent(m_bar, &up);
    }
    giveBackKeyboard();
    m_open = false;
    m_keyboard = nullptr;
}

void MainMenuBarRest::giveBackKeyboard()
{
    QQuickWindow* window = m_bar->window();
    if (!window || !m_keyboard)
        return;
    // Only when the keyboard went nowhere: a sheet or field a command opened keeps it.
    QQuickItem* now = window->activeFocusItem();
    if (now && now != window->contentItem() && !m_bar->isAncestorOf(now))
        return;
    m_keyboard->forceActiveFocus(Qt::PopupFocusReason);
}

} // namespace pinora
