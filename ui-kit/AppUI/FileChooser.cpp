#include "FileChooser.h"

#include "Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>

namespace pinora {

namespace {

const char* const portalTheme = "xdgdesktopportal";

bool portalThemeChosen()
{
    return qgetenv("QT_QPA_PLATFORMTHEME") == portalTheme;
}

} // namespace

FileChooser* FileChooser::instance()
{
    static FileChooser* chooser = [] {
        auto* made = new FileChooser;
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        return made;
    }();
    return chooser;
}

FileChooser* FileChooser::create(QQmlEngine* qmlEngine, QJSEngine*)
{
    FileChooser* chooser = instance();
    if (qmlEngine)
        chooser->probe(*qmlEngine);
    return chooser;
}

void FileChooser::prepareDesktopChooser()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORMTHEME"))
        return;
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platformthemes/libqxdgdesktopportal.so");
    if (QFileInfo::exists(plugin))
        qputenv("QT_QPA_PLATFORMTHEME", portalTheme);
}

void FileChooser::askDesktop()
{
    // A theme of the user's choice keeps its own dialogs.
    if (!portalThemeChosen())
        return;
    // The portal theme would hand every file dialog to a portal that may not be there, and
    // an unanswered request is a dialog that never shows: Qt's own serves until it answers.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.portal.FileChooser") << QStringLiteral("version");
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                const QDBusMessage reply = answered->reply();
                const bool answers = reply.type() == QDBusMessage::ReplyMessage;
                if (answers)
                    qCInfo(log::app(), "file dialogs are the desktop's chooser");
                else
                    qCInfo(log::app(), "file dialogs are Qt's own: no desktop chooser answered");
                useDesktop(answers);
            });
}

QStringList FileChooser::quickDialogImports()
{
    return {QStringLiteral("QtQuick.Dialogs"), QStringLiteral("QtQuick.Dialogs.quickimpl"),
            QStringLiteral("Qt.labs.folderlistmodel")};
}

QString FileChooser::quickDialogProblem(QQmlEngine& engine, const QStringList& imports)
{
    QByteArray source;
    for (const QString& module : imports)
        source += "import " + module.toUtf8() + '\n';
    source += "import QtQml\nQtObject {}\n";
    QQmlComponent component(&engine);
    component.setData(source, QUrl(QStringLiteral("qrc:/pinora/FileChooserProbe.qml")));
    if (!component.isError())
        return {};
    const QList<QQmlError> errors = component.errors();
    return errors.isEmpty() ? QStringLiteral("unknown") : errors.first().description();
}

void FileChooser::probe(QQmlEngine& engine, const QStringList& imports)
{
    const QString problem = quickDialogProblem(engine, imports);
    if (!problem.isEmpty())
        qCWarning(log::app(), "Qt's file dialog cannot load: %s", qPrintable(problem));
    if (problem == m_problem)
        return;
    m_problem = problem;
    emit changed();
}

void FileChooser::reportOpening() const
{
    qCInfo(log::app(), "a file dialog opens: %s",
           m_usesDesktop ? "the desktop's chooser" : "Qt's own");
}

void FileChooser::reportUnavailable() const
{
    qCWarning(log::app(), "a file dialog was not opened: %s", qPrintable(m_problem));
}

QUrl FileChooser::saveFolder() const
{
    if (!m_saveFolder.isEmpty())
        return m_saveFolder;
    return QUrl::fromLocalFile(QDir::homePath());
}

QUrl FileChooser::proposedFile(const QString& name) const
{
    return QUrl::fromLocalFile(QDir(saveFolder().toLocalFile()).filePath(name));
}

void FileChooser::noteSavedIn(const QUrl& folder)
{
    if (!folder.isLocalFile() || !QDir::isAbsolutePath(folder.toLocalFile()) ||
        folder == m_saveFolder)
        return;
    m_saveFolder = folder;
    emit saveFolderChanged();
}

void FileChooser::useDesktop(bool uses)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, !uses);
    if (uses == m_usesDesktop)
        return;
    m_usesDesktop = uses;
    emit changed();
}

} // namespace pinora
