#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace pinora {

// Which file chooser the program's file dialogs are: the desktop's own (the XDG desktop
// portal's FileChooser, reached through Qt's portal platform theme) where the portal
// answers, Qt's Qt Quick dialog otherwise. The Qt Quick dialog needs QML modules of its
// own; when they are missing Qt 6.4 crashes on opening it, so a dialog that could only be
// that one does not open and says why instead. One per process, as the desktop is.
class FileChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool usesDesktopChooser READ usesDesktopChooser NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(QUrl saveFolder READ saveFolder NOTIFY saveFolderChanged)

public:
    static FileChooser* instance();
    static FileChooser* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Before the application exists: picks the portal platform theme unless the user chose
    // a theme, when Qt has one.
    static void prepareDesktopChooser();
    // Once the application exists: asks the portal whether its FileChooser answers. Until
    // it has, and for good when it does not, dialogs are Qt's own.
    void askDesktop();

    // Whether the Qt Quick dialog loads in `engine`; the reason when it does not. The
    // imports it needs are checked, so a test can name a module that is surely missing.
    static QString quickDialogProblem(QQmlEngine& engine,
                                      const QStringList& imports = quickDialogImports());
    static QStringList quickDialogImports();

    bool usesDesktopChooser() const { return m_usesDesktop; }
    bool canOpen() const { return m_usesDesktop || m_problem.isEmpty(); }
    QString problem() const { return m_problem; }
    // Logs which chooser opens, or why none does, for each dialog asked for.
    Q_INVOKABLE void reportOpening() const;
    Q_INVOKABLE void reportUnavailable() const;
    // Logs that a save asks before replacing a file, and what the user answered.
    Q_INVOKABLE void reportReplaceAsked() const;
    Q_INVOKABLE void reportReplaceAnswered(bool replace) const;

    // Where a save dialog opens: the folder the user last saved into in this run, their
    // home folder until then; never the program's working directory.
    QUrl saveFolder() const;
    // `name` in saveFolder, as a save dialog proposes it.
    Q_INVOKABLE QUrl proposedFile(const QString& name) const;
    // A save dialog was accepted in `folder`: the next one opens there.
    Q_INVOKABLE void noteSavedIn(const QUrl& folder);

    // Return in the name field of Qt's own save dialog, open in `window`, saves as its Save
    // button does; by itself the field only takes the name in.
    Q_INVOKABLE void saveOnReturn(QWindow* window);

    // Checks that the Qt Quick dialog's `imports` load in `engine`; a later engine of the
    // process checks again.
    void probe(QQmlEngine& engine, const QStringList& imports = quickDialogImports());

signals:
    void changed();
    void saveFolderChanged();

private slots:
    void saveFromNameField();

private:
    explicit FileChooser(QObject* parent = nullptr) : QObject(parent) {}
    void useDesktop(bool uses);

    bool m_usesDesktop = false;
    QString m_problem;
    QUrl m_saveFolder;
};

} // namespace pinora
