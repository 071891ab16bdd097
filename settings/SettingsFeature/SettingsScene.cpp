/*
 * Holds the current settings window through a guarded pointer. Opening hands the pane to the
 * router, builds and places a window if there is none, then shows, raises and activates it.
 * Building joins a QML root object with a window state and a view model, which become children of
 * the window. Hiding the window schedules its deletion; that empties the pointer, so the next
 * opening builds anew.
 */
#include "SettingsScene.h"

#include "Log.h"
#include "SettingsEnvironment.h"
#include "SettingsViewModel.h"
#include "SettingsWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace pinora {

SettingsScene::SettingsScene(QQmlEngine& engine, SettingsEnvironment& environment,
                             SettingsRouter& router, QObject* parent)
    : QObject(parent), m_engine(engine), m_environment(&environment), m_router(&router)
{
}

SettingsScene::~SettingsScene()
{
    // The window is given no QObject parent, so nothing else here would delete it. If it has gone
    // already the pointer is null and the delete does nothing.
    delete m_window;
}

void SettingsScene::open(const QString& rawPane)
{
    // The request is made before the window exists: a new window's state takes it in its
    // constructor, and an open one takes it through the router's signal.
    if (m_router && !rawPane.isEmpty())
        m_router->request(rawPane);
    if (!m_window) {
        m_window = make();
        if (m_window)
            place(*m_window);
    }
    if (!m_window)
        return;
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

QRect SettingsScene::placement(QSize size, const std::optional<QRect>& anchor,
                               const QRect& available)
{
    // With a free area of 1000x800 at (0, 0), a 600x400 window and an anchor centred at x = 900,
    // the frame first gets left 601. Since right() is 999, the limit is 999 - 600 + 1 = 400, so
    // the window ends exactly at the right edge. A 1200 wide window gets a limit of -200, which
    // the outer max lifts to 0.
    const QPoint centre = anchor ? anchor->center() : available.center();
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(centre);
    // Inside the free area, its top left corner first when it is larger.
    frame.moveLeft(
        std::max(available.left(), std::min(frame.left(), available.right() - size.width() + 1)));
    frame.moveTop(
        std::max(available.top(), std::min(frame.top(), available.bottom() - size.height() + 1)));
    return frame;
}

void SettingsScene::place(QQuickWindow& window) const
{
    QWindow* anchor = m_anchor ? m_anchor() : nullptr;
    const bool overAnchor =
        anchor && anchor->isVisible() && !(anchor->windowStates() & Qt::WindowMinimized);
    QScreen* screen = overAnchor ? anchor->screen() : nullptr;
    // The screen is the usable anchor's, else the one under the cursor, else the primary one; with
    // none at all the window keeps its position.
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (window.screen() != screen)
        window.setScreen(screen);
    // The frame is placed, so that the window manager's title bar stays on the screen too.
    window.setFramePosition(
        placement(window.size(),
                  overAnchor ? std::optional<QRect>(anchor->frameGeometry()) : std::nullopt,
                  screen->availableGeometry())
            .topLeft());
}

QQuickWindow* SettingsScene::make()
{
    if (!m_environment || !m_router)
        return nullptr;
    QQmlComponent component(
        &m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Pinora/SettingsFeature/SettingsWindowView.qml")));
    // The window owns its content's state; both are made together and go together.
    auto* windowState = new SettingsWindow(*m_router);
    // Made without a parent, as the window does not exist yet; until the adoption below this
    // method must free it on failure.
    SettingsViewModel* model = m_environment->makeViewModel(nullptr);
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("environment"), QVariant::fromValue(m_environment.data())},
         {QStringLiteral("windowState"), QVariant::fromValue(windowState)},
         {QStringLiteral("model"), QVariant::fromValue(model)},
         {QStringLiteral("library"), QVariant::fromValue(m_library.data())}});
    auto* window = qobject_cast<QQuickWindow*>(made);
    // Covers both a component that failed to load and a root object that is not a window. The root
    // goes first, since it was given the other two as properties.
    if (!window) {
        qCCritical(log::app()) << "the settings window could not be made:"
                               << component.errorString();
        delete made;
        delete windowState;
        delete model;
        return nullptr;
    }
    windowState->setParent(window);
    model->setParent(window);
    // Closed is gone: the next request makes a fresh window.
    connect(window, &QWindow::visibleChanged, this, [window] {
        // The signal also fires when the window is shown, hence the test. Deletion is deferred
        // because the window is still emitting at this point.
        if (!window->isVisible())
            window->deleteLater();
    });
    connect(window, &QObject::destroyed, this, &SettingsScene::windowChanged);
    emit windowChanged();
    return window;
}

void SettingsScene::renewAccountState()
{
    if (!m_window || !m_environment)
        return;
    // The old model is read before the property is overwritten and released only after the new one
    // is in place, so bindings move over while both still exist.
    auto* old = m_window->property("model").value<SettingsViewModel*>();
    m_window->setProperty("model", QVariant::fromValue(m_environment->makeViewModel(m_window)));
    if (old)
        old->deleteLater();
}

} // namespace pinora
