#include "AppScenes.h"
#include "AppWindows.h"
#include "BackendConfiguration.h"
#include "BlobURL.h"
#include "DBusAppInstance.h"
#include "FileChooser.h"
#include "LaunchQueue.h"
#include "Log.h"
#include "SceneBackend.h"
#include "TrayPanel.h"
#include "X11Desktop.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>

Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_ClipUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AppUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_HomeFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardActionsPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_SettingsFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)

using namespace pinora;

namespace {

// A second start hands over what it was started for and ends: 0 when the running
// instance took it.
int handOver(AppInstance& instance, const QString& link)
{
    const bool taken = link.isEmpty() ? instance.raisePrimary() : instance.handLink(link);
    if (!taken) {
        qCWarning(log::app(), "Pinora is already running but did not answer");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The platform theme is chosen as the application is made.
    FileChooser::prepareDesktopChooser();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pinora"));
    QApplication::setDesktopFileName(QStringLiteral("com.brackwell.Pinora"));
    // Pinora lives in the tray when its windows are closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // One control style on every desktop, coloured by the theme's palette.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pinora keeps what you copy as cards."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("link"),
                                 QStringLiteral("A pinora:// link to open, such as a card link."),
                                 QStringLiteral("[link]"));
    parser.process(app);
    const QString link = parser.positionalArguments().value(0);

    DBusAppInstance instance;
    if (instance.claim() == AppInstance::Role::secondary)
        return handOver(instance, link);
    FileChooser::instance()->askDesktop();

    // Only the tests' fake backend listens on loopback over plain http (nothing else passes
    // as a base URL), and its blob addresses are plain http on loopback too. Every other run
    // talks to an https backend and refuses such addresses.
    if (BackendConfiguration::baseURL().scheme() == QLatin1String("http"))
        BlobURL::setLoopbackHTTPAllowed(true);

    SceneBackend::chooseForThisMachine();
    // A test host has no tray, hot key or update checks.
    AppScenes::Options options;
    std::unique_ptr<X11Desktop> desktop;
    if (!AppScenes::isTestHost()) {
        desktop = std::make_unique<X11Desktop>();
        options.desktop = desktop->parts();
    }
    AppScenes scenes(std::move(options));
    AppWindows windows(scenes, instance);
    if (!windows.load())
        return 1;
    std::unique_ptr<TrayPanel> tray;
    if (desktop)
        tray = std::make_unique<TrayPanel>(scenes, windows, *desktop);
    if (!link.isEmpty() && !scenes.testHost()) {
        // Handled like a link from a second start, once the program is up.
        AppLaunch::perform([&scenes, link] { scenes.handleIncomingURL(link); });
    }
    return app.exec();
}
