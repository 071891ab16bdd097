#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pinora::e2e {

// Drives the real `pinora` executable as a user would: started in a home of its own on the
// test's Xvfb and session bus, looked at with xdotool, talked to with keys and second
// starts, read through its log. Every wait polls a condition up to a deadline.
//
// A scenario makes one Session (one user), starts the program, and asks:
//   Session user;
//   auto& app = user.start();
//   const QString window = user.waitForWindow();
//   EXPECT_EQ(user.windowSize(window), QSize(896, 700));
//   EXPECT_TRUE(app.waitForLog("store opened"));
//
// When the session ends, every line a program of it logged from a QML file or the QML engine
// (a value a property cannot take, a TypeError, a binding loop, a console warning), and every
// other sign of a broken view (a popup with no window, a module or dialog that failed to
// load) fails the scenario, unless the scenario said it expects that line:
//   user.expectWarning("is not installed");
class Session {
public:
    // A running `pinora` and everything it wrote.
    class Program {
    public:
        explicit Program(std::unique_ptr<QProcess> process);
        ~Program();

        // Lines written so far ("<category>: <message>").
        QStringList log();
        // Waits for a log line containing `text`.
        bool waitForLog(const QString& text, int timeoutMs = 15000);
        // How many lines contain `text` now.
        int count(const QString& text);
        // Waits for the program to end by itself; its exit code, or nothing.
        std::optional<int> waitForExit(int timeoutMs = 15000);
        bool isRunning() const;
        // Ends the program as the desktop does at log-out (SIGTERM), and waits for it.
        bool stop(int timeoutMs = 15000);
        // The lines logged so far that tell of a fault in the program's views.
        QStringList viewFaults();

    private:
        void drain();
        std::unique_ptr<QProcess> m_process;
        QByteArray m_pending;
        QStringList m_lines;
    };

    Session();
    ~Session();

    // The user's own directories, made for this session.
    QString home() const { return m_root + QStringLiteral("/home"); }
    QString dataHome() const { return m_root + QStringLiteral("/data"); }
    // Where the card store lives for this user.
    QString storePath() const;
    // What `sql` selects from the user's store, its rows one a line and their columns
    // parted by "|", read by the sqlite3 program as another process reads it while Pinora
    // writes. A read that finds the store locked waits for it; one that fails all the same
    // (no store yet, a wrong statement) fails the scenario with sqlite3's own words and gives
    // nothing, never an empty answer. The store is never made by a read.
    std::optional<QString> queryStore(const QString& sql) const;

    // A view warning containing `text` is expected in this scenario and fails nothing.
    void expectWarning(const QString& text) { m_expectedWarnings.append(text); }
    // The view warnings logged so far that the scenario did not expect.
    QStringList unexpectedViewFaults();

    // The environment every start gets; change it before starting.
    QProcessEnvironment& environment() { return m_environment; }
    // Where the programs start; the user's home unless set before starting (a desktop's
    // launcher may start them anywhere).
    void setWorkingDirectory(const QString& dir) { m_workingDirectory = dir; }

    // Starts `pinora` with `arguments` and keeps it running until the session ends.
    Program& start(const QStringList& arguments = {});
    // Starts another of the user's programs (the desktop widget) in the same way.
    Program& startProgram(const QString& executable, const QStringList& arguments = {});
    // Runs a further `pinora` to its end, as a second start does; its exit code and log.
    struct Finished {
        std::optional<int> exitCode;
        QStringList log;
    };
    Finished runToEnd(const QStringList& arguments, int timeoutMs = 15000);

    // Starts a window manager (openbox) on the test's display, as a desktop has, and waits
    // until it manages the screen: a window mapped while it is still starting up may be
    // taken over half-way and left unmapped. It ends with the session. False when it did
    // not come up.
    bool startWindowManager();
    bool hasWindowManager() const { return m_windowManager != nullptr; }
    // Starts a system tray at the top right of the screen, as a desktop's panel has one, and
    // waits until programs can find it; start it before the program. It ends with the
    // session. False when it did not come up.
    bool startTray();
    // Where the icon docked last in the tray, and still there, is on the screen, once one
    // is; empty after the deadline.
    QRect waitForTrayIcon(int timeoutMs = 15000);

    // The id of the visible main window, once one shows; empty after the deadline.
    QString waitForWindow(int timeoutMs = 15000);
    // The ids of the visible windows whose name matches `pattern` (xdotool's regular
    // expression), once at least `count` show; what shows after the deadline.
    QStringList waitForWindowsNamed(const QString& pattern, int count = 1, int timeoutMs = 15000);
    bool waitForWindowHidden(int timeoutMs = 15000);
    QSize windowSize(const QString& window);
    // Where a window is on the screen and how large.
    QRect windowGeometry(const QString& window);
    QString windowTitle(const QString& window);
    // Takes the window off the screen behind the program's back, as a desktop does when
    // the user hides it.
    void hideWindow(const QString& window);
    // Gives the window the keyboard and types keys in it ("Tab", "space", "ctrl+v").
    void typeKeys(const QString& window, const QStringList& keys);

    // What the screen shows now.
    QImage screenshot() const;

    // Serves the desktop settings portal on the session bus, so the program sees the
    // desktop in dark (or light) appearance. Must be called before start().
    void serveAppearance(bool dark);
    // The desktop served so turns dark (or light) while the program runs.
    void changeAppearance(bool dark);
    // Serves the desktop's file manager on the session bus; the items "Show in Folder"
    // asked it to show, as URIs.
    void serveFileManager();
    QStringList shownInFileManager() const;
    // Puts an `xdg-open` first on the program's PATH that notes what it was asked to open,
    // one argument a line, in the file it returns. Must be called before start().
    QString serveOpener();

    // Runs the event loop until `done` or the deadline.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs);
    // Runs a command to its end; its standard output, or nothing on failure.
    static std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                                         int timeoutMs = 10000);

private:
    std::unique_ptr<QProcess> spawn(const QStringList& arguments,
                                    const QString& executable = QStringLiteral(PINORA_EXECUTABLE));

    QString m_root;
    QString m_workingDirectory;
    QStringList m_expectedWarnings;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<Program>> m_programs;
    void stopWindowManager();

    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_tray;
    QByteArray m_trayOutput;
    std::unique_ptr<QObject> m_portal;
    std::unique_ptr<QObject> m_fileManager;
};

} // namespace pinora::e2e
