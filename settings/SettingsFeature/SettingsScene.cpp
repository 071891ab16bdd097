#include "SettingsScene.h"

#include "Log.h"
#include "SettingsEnvironment.h"
#include "SettingsViewModel.h"
#include "SettingsWindow.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace pinora {

SettingsScene::SettingsScene(QQmlEngine& engine, SettingsEnvironment& environment,
                             SettingsRouter& router, QObject* parent)
    : QObject(parent), m_engine(engine), m_environment(&environment), m_router(&router)
{
}

SettingsScene::~SettingsScene()
{
    delete m_window;
}

void SettingsScene::open(const QString& rawPane)
{
    if (m_router && !rawPane.isEmpty())
        m_router->request(rawPane);
    if (!m_window)
        m_window = make();
    if (!m_window)
        return;
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

QQuickWindow* SettingsScene::make()
{
    if (!m_environment || !m_router)
        return nullptr;
    QQmlComponent component(
        &m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Pinora/SettingsFeature/SettingsWindowView.qml")));
    // The window owns its content's state; both are made together and go together.
    auto* windowState = new SettingsWindow(*m_router);
    SettingsViewModel* model = m_environment->makeViewModel(nullptr);
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("environment"), QVariant::fromValue(m_environment.data())},
         {QStringLiteral("windowState"), QVariant::fromValue(windowState)},
         {QStringLiteral("model"), QVariant::fromValue(model)}});
    auto* window = qobject_cast<QQuickWindow*>(made);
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
        if (!window->isVisible())
            window->deleteLater();
    });
    connect(window, &QObject::destroyed, this, &SettingsScene::windowChanged);
    emit windowChanged();
    return window;
}

} // namespace pinora
