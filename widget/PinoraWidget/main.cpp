#include "DBusAppInstance.h"
#include "WidgetHost.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_ClipUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_WidgetFeaturePlugin)

using namespace pinora;

namespace {

// The widget program's own bus name: a second start opens the gallery of the first.
const QString widgetServiceName = QStringLiteral("com.brackwell.Pinora.Widget");

// Pinora is installed beside the widget program; a build tree has both in one folder too.
QString pinoraProgram()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pinora"));
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral("pinora");
}

} // namespace

int main(int argc, char** argv)
{
    // A few small windows that change only when their cards do: Qt's own rasteriser draws
    // them at a fraction of the memory an OpenGL stack (a software one on most desktops
    // without a GPU driver) keeps mapped for the life of the process.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PinoraWidget"));
    QApplication::setDesktopFileName(QStringLiteral("com.brackwell.Pinora.Widget"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pinora's cards on the desktop."));
    parser.addHelpOption();
    const QCommandLineOption gallery(QStringLiteral("gallery"),
                                     QStringLiteral("Show the gallery to add a widget."));
    parser.addOption(gallery);
    parser.process(app);

    DBusAppInstance instance(widgetServiceName);
    if (instance.claim() == AppInstance::Role::secondary)
        return instance.raisePrimary() ? 0 : 1;

    WidgetHost host(pinoraProgram());
    QObject::connect(&instance, &AppInstance::raiseRequested, &host, &WidgetHost::showGallery);
    host.start();
    if (parser.isSet(gallery))
        host.showGallery();
    return app.exec();
}
