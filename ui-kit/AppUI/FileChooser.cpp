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
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace pinora {

namespace {

const char* const portalTheme = "xdgdesktopportal";

bool portalThemeChosen()
{
    return qgetenv("QT_QPA_PLATFORMTHEME") == portalTheme;
}

// The parts of Qt's own dialog are known by their object names and classes alone: the
// controls export none of them.
QQuickItem* findItem(QQuickItem* under, const std::function<bool(QQuickItem*)>& wanted)
{
    if (!under)
        return nullptr;
    for (QQuickItem* child : under->childItems()) {
        if (wanted(child))
            return child;
        if (QQuickItem* found = findItem(child, wanted))
            return found;
    }
    return nullptr;
}

bool isA(const QObject* object, const char* className)
{
    return object && object->inherits(className);
}

const char* const savesOnReturn = "pinoraSavesOnReturn";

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

void FileChooser::reportReplaceAsked() const
{
    qCInfo(log::app(), "a save asks before replacing a file");
}

void FileChooser::reportReplaceAnswered(bool replace) const
{
    qCInfo(log::app(), replace ? "a save replaces the file" : "a save keeps the file");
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

void FileChooser::saveOnReturn(QWindow* window)
{
    auto* quickWindow = qobject_cast<QQuickWindow*>(window);
    if (!quickWindow)
        return;
    // Every dialog of the window has its field; the one of a dialog that opens files is
    // never shown.
    QList<QQuickItem*> fields;
    findItem(quickWindow->contentItem(), [&fields](QQuickItem* item) {
        if (item->objectName() == QLatin1String("fileNameTextField"))
            fields.append(item);
        return false;
    });
    for (QQuickItem* field : fields) {
        if (field->property(savesOnReturn).toBool())
            continue;
        field->setProperty(savesOnReturn, true);
        // Queued: the field takes the typed name in as its editing finishes, which it tells
        // right after it tells of Return.
        connect(field, SIGNAL(accepted()), this, SLOT(saveFromNameField()),
                Qt::QueuedConnection);
    }
}

void FileChooser::saveFromNameField()
{
    auto* field = qobject_cast<QQuickItem*>(sender());
    QQuickItem* dialog = field;
    while (dialog && dialog->parentItem() && !isA(dialog->parentItem(), "QQuickOverlay"))
        dialog = dialog->parentItem();
    if (!dialog || !dialog->isVisible())
        return;
    // The button of the accepting role, as its box's attached object (a child of the
    // button) says: Save, whatever it reads.
    QQuickItem* save = findItem(dialog, [](QQuickItem* item) {
        if (!isA(item, "QQuickAbstractButton"))
            return false;
        for (QObject* attached : item->children()) {
            if (isA(attached, "QQuickDialogButtonBoxAttached"))
                return attached->property("buttonRole").toInt() == 0;
        }
        return false;
    });
    // What a click on Save does: the dialog takes the name, or opens a folder named so.
    if (save)
        QMetaObject::invokeMethod(save, "clicked");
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
