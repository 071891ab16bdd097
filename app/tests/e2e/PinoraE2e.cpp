/*
 * Runs a program as a user would, inside a temporary home with its own XDG directories, and
 * watches it from outside through its log, its SQLite store, its X11 windows and calls made over
 * D-Bus. A Session prepares one environment, copies it into the processes it spawns and keeps each
 * long-running one as a Program, which turns raw output into whole log lines. Changes to the
 * environment therefore have to come before the start they should affect. Waiting goes through
 * waitUntil, which runs the event loop, so process output, exits and D-Bus calls to the stubs are
 * handled while a test waits. When a Session ends, it stops its programs first and then fails the
 * test if their logs hold view faults nobody announced as expected.
 */
#include "PinoraE2e.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace pinora::e2e {

namespace {

// The settings portal, as much of it as appearance needs. A setting it does not have is
// answered as the desktop's portal answers it, with its "not found" error: an empty value
// cannot be sent, and the caller would wait for a reply that never comes.
class AppearancePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit AppearancePortal(bool dark) : m_dark(dark) {}
    void setDark(bool dark) { m_dark = dark; }

public slots:
    Q_SCRIPTABLE QDBusVariant Read(const QString& group, const QString& key)
    {
        // The value is wrapped twice: Read's return type is itself a variant, and the portal puts
        // a second variant inside it. A dark desktop gives variant(variant(uint 1)), a light one
        // variant(variant(uint 2)). The number must stay unsigned, as its D-Bus type is part of
        // the answer.
        if (group == QLatin1String("org.freedesktop.appearance") &&
            key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(m_dark ? 1 : 2))));
        // Once an error reply is sent, Qt D-Bus ignores what the slot returns, so the empty value
        // below never goes out.
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return {};
    }

private:
    bool m_dark;
};

// The desktop's file manager, as much of it as "Show in Folder" reaches: it notes the
// items it was asked to show.
class FileManagerStub : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public slots:
    // Items add up over calls and are never cleared, so a test that asks twice sees both lots in
    // order. The second argument is ignored.
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
};

// What Qt writes when a view is broken, also where it names no QML file: a popup with no
// window, a module or a dialog's implementation that did not load, a script error, a
// binding loop.
const QStringList viewFaultMarks = {
    QStringLiteral("cannot find any window"),
    QStringLiteral("Failed to load"),
    QStringLiteral("is not installed"),
    QStringLiteral("TypeError"),
    QStringLiteral("ReferenceError"),
    QStringLiteral("unavailable"),
    QStringLiteral("inding loop"),
};

// The QML engine's own categories, and the script's console.
bool isQmlCategory(QStringView category)
{
    // The prefixes take in subcategories too: "qt.qml.binding" counts as well as "qt.qml".
    return category == u"qml" || category == u"js" || category.startsWith(u"qt.qml") ||
           category.startsWith(u"qt.quick");
}

// Every line the QML engine or a QML file wrote is a fault of the program's views: what the
// engine writes names the file and line it is about ("qrc:/…/Cell.qml:97:13: Unable to
// assign…"), or the engine's parts, or a file it could not place ("<Unknown File>"). Pinora's
// own areas log under its bundle id; their lines are the program's words.
bool isViewFault(const QString& line)
{
    // This has to come first: the program's own lines may hold words such as "unavailable", which
    // the marks at the end would take for a fault.
    if (line.startsWith(QLatin1String("com.brackwell.Pinora")))
        return false;
    // Only the first ": " splits the line. "qml: a: b" gives the category "qml" and the message
    // "a: b"; a line without the separator is all message and has no category.
    const qsizetype colon = line.indexOf(QLatin1String(": "));
    const QStringView category = colon < 0 ? QStringView() : QStringView(line).left(colon);
    const QStringView message = colon < 0 ? QStringView(line) : QStringView(line).mid(colon + 2);
    if (isQmlCategory(category))
        return true;
    // A script's name must be followed by at least one number and a closing colon.
    // "Cell.qml:97:13: Unable" and "Cell.qml:97: Unable" match, while a plain mention of
    // "Cell.qml" does not.
    static const QRegularExpression qmlPlace(QStringLiteral("\\.(qml|js|mjs)(:\\d+)+:"));
    if (qmlPlace.match(message).hasMatch())
        return true;
    // These count only at the start of the message; the same words further in do not make a line a
    // fault.
    for (const char* engine : {"<Unknown File>", "QQml", "QML ", "QQuick"}) {
        if (message.startsWith(QLatin1String(engine)))
            return true;
    }
    // The marks may stand anywhere in the message, and case matters. "inding loop" lacks its first
    // letter so that it finds both "Binding loop" and "binding loop".
    return std::any_of(viewFaultMarks.begin(), viewFaultMarks.end(),
                       [&](const QString& mark) { return message.contains(mark); });
}

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

// --- Program ---

Session::Program::Program(std::unique_ptr<QProcess> process) : m_process(std::move(process)) {}

// The process never outlives its Program. A polite request gets five seconds, then the process is
// killed and waited for, so this can block for about ten seconds at worst.
Session::Program::~Program()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

// Asks the process to end and says whether it did in time. It does not kill: after false the
// process may still be running, and the destructor deals with it. Calling it on an ended process
// is harmless and returns true.
bool Session::Program::stop(int timeoutMs)
{
    if (m_process->state() == QProcess::NotRunning)
        return true;
    m_process->terminate();
    const bool ended = m_process->waitForFinished(timeoutMs);
    drain();
    return ended;
}

// Moves everything the process has written so far into m_pending and cuts whole lines off its
// front. With "a\nb" pending, "a" becomes a log line and "b" stays until its newline arrives.
void Session::Program::drain()
{
    m_pending += m_process->readAllStandardError();
    m_pending += m_process->readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        // Decoding waits for the whole line, so a UTF-8 character split between two reads is not
        // damaged.
        m_lines << QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
    }
}

QStringList Session::Program::log()
{
    drain();
    return m_lines;
}

// Counts lines, not occurrences, over the whole log since the start: a line holding the text twice
// counts once.
int Session::Program::count(const QString& text)
{
    const QStringList lines = log();
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.contains(text); }));
}

QStringList Session::Program::viewFaults()
{
    QStringList faults;
    for (const QString& line : log()) {
        if (isViewFault(line))
            faults.append(line);
    }
    return faults;
}

// Looks at the whole log, so text written before the call satisfies it at once. To wait for a
// repeat, compare count() before and after instead.
bool Session::Program::waitForLog(const QString& text, int timeoutMs)
{
    return waitUntil([&] { return count(text) > 0; }, timeoutMs);
}

// No value means one of two things: the process was still running at the timeout, or it crashed.
// An exit code is given only for a normal exit.
std::optional<int> Session::Program::waitForExit(int timeoutMs)
{
    if (!waitUntil([&] { return m_process->state() == QProcess::NotRunning; }, timeoutMs))
        return std::nullopt;
    // Takes in the last output, written between the latest read and the exit.
    drain();
    if (m_process->exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process->exitCode();
}

bool Session::Program::isRunning() const
{
    // QProcess notices an exit through the event loop or one of its own waits, so a loop polling
    // this has to process events, as waitUntil does.
    return m_process->state() != QProcess::NotRunning;
}

// --- Session ---

Session::Session() : m_root(testing::makeTempDir(QStringLiteral("user")))
{
    for (const char* dir : {"home", "config", "data", "cache", "state", "runtime"})
        QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(dir));
    // The XDG base directory specification wants the runtime directory open to its owner alone,
    // and Qt checks this.
    QFile::setPermissions(m_root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Starts from the test's own environment, so what is not replaced below, such as DISPLAY and
    // the session bus address, reaches the program unchanged.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), home());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root + QStringLiteral("/cache"));
    m_environment.insert(QStringLiteral("XDG_STATE_HOME"), m_root + QStringLiteral("/state"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/runtime"));
    // xdotool and xprop work on X11 windows, so the program has to use X11 even on a Wayland
    // desktop.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Every line of the program's own areas, one line each, category first.
    m_environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                         QStringLiteral("com.brackwell.Pinora.*.info=true"));
    // isViewFault depends on this shape: it splits each line at the first ": " to tell category
    // from message. Change both together.
    m_environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                         QStringLiteral("%{category}: %{message}"));
    // A value set for the test run itself must not be inherited by the programs it starts.
    m_environment.remove(QStringLiteral("PINORA_TEST_HOST"));
    // Qt's own file dialogs, the same on every machine: the desktop's chooser would be
    // whatever portal the machine's session bus starts.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("generic"));
}

// The order matters. Programs stop first, so that what they log while closing is still checked,
// and their logs are read before clear() destroys them. The tray, the window manager and the D-Bus
// stubs go afterwards, when no kept program needs them.
Session::~Session()
{
    for (const auto& program : m_programs)
        program->stop();
    const QStringList faults = unexpectedViewFaults();
    // ADD_FAILURE marks the test as failed without leaving the function, so the clean-up below
    // still runs.
    if (!faults.isEmpty())
        ADD_FAILURE() << "the program logged view faults:\n"
                      << faults.join(QLatin1Char('\n')).toStdString();
    m_programs.clear();
    if (m_tray) {
        m_tray->kill();
        m_tray->waitForFinished(5000);
    }
    stopWindowManager();
    if (m_portal) {
        // The object and the name are given back before the stub is destroyed with the members,
        // which leaves both free for a later Session in the same test process.
        QDBusConnection::sessionBus().unregisterObject(portalPath);
        QDBusConnection::sessionBus().unregisterService(portalService);
    }
    if (m_fileManager) {
        QDBusConnection::sessionBus().unregisterObject(fileManagerPath);
        QDBusConnection::sessionBus().unregisterService(fileManagerService);
    }
}

bool Session::startWindowManager()
{
    if (m_windowManager)
        return true;
    // The start-up command creates this file, and its appearance is what the wait below looks for.
    const QString ready = m_root + QStringLiteral("/wm-ready");
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(m_environment);
    // openbox runs its start-up command once it manages the screen; its hints on the root
    // are there before that.
    m_windowManager->start(QStringLiteral("openbox"),
                           {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                            QStringLiteral("touch '%1'").arg(ready)});
    if (!m_windowManager->waitForStarted())
        return false;
    return waitUntil([&] { return QFile::exists(ready); }, 15000);
}

bool Session::startTray()
{
    if (m_tray)
        return true;
    m_tray = std::make_unique<QProcess>();
    m_tray->setProcessEnvironment(m_environment);
    // The tray's error output goes straight to the test's own, while its standard output stays
    // readable here for the ready line and the icon reports.
    m_tray->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_tray->start(QStringLiteral(PINORA_TRAY_HOST), {});
    if (!m_tray->waitForStarted())
        return false;
    return waitUntil(
        [&] {
            // Output is added up, never consumed: icon lines that arrive together with the ready
            // line are still there for waitForTrayIcon.
            m_trayOutput += m_tray->readAllStandardOutput();
            return m_trayOutput.contains("tray ready\n");
        },
        15000);
}

// Replays the tray's whole output at each poll and gives the place of the icon docked last. If
// that icon has gone, the result is an empty rectangle even when an older one is still docked.
// Without a tray it returns at once.
QRect Session::waitForTrayIcon(int timeoutMs)
{
    if (!m_tray)
        return {};
    QRect icon;
    waitUntil(
        [&] {
            m_trayOutput += m_tray->readAllStandardOutput();
            // The icons docked and still there, by their windows; the newest counts.
            std::map<QByteArray, QRect> docked;
            QByteArray newest;
            for (const QByteArray& line : m_trayOutput.split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                // A docked line has six words: "docked 7 10 0 24 24" puts window 7 at (10, 0) with
                // a size of 24 by 24. A later line for the same window replaces its rectangle.
                // "undocked 7" has two words and removes it; lines of other shapes are passed
                // over.
                if (words.size() == 6 && words.first() == "docked") {
                    newest = words[1];
                    docked[newest] = QRect(words[2].toInt(), words[3].toInt(), words[4].toInt(),
                                           words[5].toInt());
                } else if (words.size() == 2 && words.first() == "undocked") {
                    docked.erase(words[1]);
                }
            }
            const auto found = docked.find(newest);
            icon = found == docked.end() ? QRect() : found->second;
            // A rectangle without a positive width and height is not valid, so the wait goes on
            // until the icon has a real size.
            return icon.isValid();
        },
        timeoutMs);
    return icon;
}

void Session::stopWindowManager()
{
    // If this Session started no window manager, the hints on the root window are left alone.
    if (!m_windowManager)
        return;
    m_windowManager->terminate();
    if (!m_windowManager->waitForFinished(5000)) {
        m_windowManager->kill();
        m_windowManager->waitForFinished(5000);
    }
    m_windowManager.reset();
    // The next scenario on this X server may have no window manager: programs that still
    // read the root's window-manager hints would ask a manager that is gone.
    for (const char* hint : {"_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW"})
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"),
                                      QString::fromLatin1(hint)});
}

// Gathers the faults of all programs kept in m_programs. A line is excused when it contains one of
// the expected texts, so a short text can excuse more lines than intended.
QStringList Session::unexpectedViewFaults()
{
    QStringList faults;
    for (const auto& program : m_programs) {
        for (const QString& line : program->viewFaults()) {
            const bool expected =
                std::any_of(m_expectedWarnings.begin(), m_expectedWarnings.end(),
                            [&](const QString& text) { return line.contains(text); });
            if (!expected)
                faults.append(line);
        }
    }
    return faults;
}

QString Session::storePath() const
{
    return dataHome() + QStringLiteral("/group.com.brackwell.Pinora/default.store");
}

// Gives what sqlite3 printed, trimmed; an empty string is a query that returned nothing. A
// failure, which includes a store that does not exist yet, gives no value and also fails the test.
// The path is percent-encoded except for its slashes, because a "?" or "#" in it would otherwise
// end the file part of the URI.
std::optional<QString> Session::queryStore(const QString& sql) const
{
    // Opened by URI in read-write mode, as the program's own readers open it: a plain path
    // would create an empty store where none is yet.
    const QString uri = QStringLiteral("file:") +
                        QString::fromLatin1(QUrl::toPercentEncoding(storePath(), "/")) +
                        QStringLiteral("?mode=rw");
    // Pinora's checkpoints and its connections opening and closing lock the store for
    // moments; without a busy timeout sqlite3 gives up at once and prints nothing.
    const int lockedWaitMs = 10000;
    QProcess sqlite;
    // The -bail option stops at the first error, and -cmd sets the timeout before the query runs.
    sqlite.start(QStringLiteral("sqlite3"),
                 {QStringLiteral("-bail"), QStringLiteral("-cmd"),
                  QStringLiteral(".timeout %1").arg(lockedWaitMs), uri, sql});
    // Thirty seconds in all, well beyond the ten sqlite3 may spend on a lock, so that a locked
    // store is reported in sqlite3's own words rather than as a process that did not finish.
    const bool finished = sqlite.waitForFinished(lockedWaitMs + 20000);
    if (finished && sqlite.exitStatus() == QProcess::NormalExit && sqlite.exitCode() == 0)
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
    if (!finished) {
        sqlite.kill();
        sqlite.waitForFinished();
    }
    ADD_FAILURE() << "the store could not be read: " << sql.toStdString() << "\n"
                  << (finished ? sqlite.readAllStandardError().trimmed().toStdString()
                               : std::string("sqlite3 did not finish"));
    return std::nullopt;
}

// The process gets a copy of m_environment as it is now; later changes do not reach it. The call
// does not wait for the start to succeed, so a missing executable shows up later as a process that
// is not running.
std::unique_ptr<QProcess> Session::spawn(const QStringList& arguments, const QString& executable)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment);
    process->setProgram(executable);
    process->setArguments(arguments);
    process->setWorkingDirectory(m_workingDirectory.isEmpty() ? home() : m_workingDirectory);
    process->start();
    return process;
}

// The reference stays good when more programs are started, since m_programs holds pointers and the
// Program itself does not move. It ends with the Session.
Session::Program& Session::start(const QStringList& arguments)
{
    m_programs.push_back(std::make_unique<Program>(spawn(arguments)));
    return *m_programs.back();
}

Session::Program& Session::startProgram(const QString& executable, const QStringList& arguments)
{
    m_programs.push_back(std::make_unique<Program>(spawn(arguments, executable)));
    return *m_programs.back();
}

// The Program here is local: on a timeout its destructor ends the process after the log has been
// taken. It is not added to m_programs, so the Session's final check does not see its faults; the
// caller has the log for that.
Session::Finished Session::runToEnd(const QStringList& arguments, int timeoutMs)
{
    Program program(spawn(arguments));
    Finished finished;
    finished.exitCode = program.waitForExit(timeoutMs);
    finished.log = program.log();
    return finished;
}

// Tests the condition first, so one that already holds succeeds even with a timeout of zero. The
// time is checked between polls, and a slow condition can overrun it.
bool Session::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Process output, exits and calls to the D-Bus stubs are handled here. With a bare sleep,
        // a program asking the portal stub would get no answer while the test waits for it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Runs a helper tool to its end in the test's own environment, not the Session's. It gives no
// value if the tool did not start, ran too long, crashed or returned a non-zero code. It blocks
// without running the event loop, so the stubs answer nothing meanwhile.
std::optional<QByteArray> Session::run(const QString& program, const QStringList& arguments,
                                       int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

QString Session::waitForWindow(int timeoutMs)
{
    // The pattern is anchored, so a title that merely contains the name does not match. value(0)
    // gives an empty string when no window was found.
    return waitForWindowsNamed(QStringLiteral("^Pinora$"), 1, timeoutMs).value(0);
}

// On a timeout the windows found by the last search are returned, perhaps fewer than count, so
// callers need to check the size.
QStringList Session::waitForWindowsNamed(const QString& pattern, int count, int timeoutMs)
{
    QStringList found;
    waitUntil(
        [&] {
            const auto out = run(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), pattern});
            found = out ? QString::fromLatin1(*out).split(u'\n', Qt::SkipEmptyParts) : QStringList();
            return found.size() >= count;
        },
        timeoutMs);
    return found;
}

bool Session::waitForWindowHidden(int timeoutMs)
{
    return waitUntil(
        [&] {
            const auto out = run(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QStringLiteral("^Pinora$")});
            // xdotool's search ends with an error code when nothing matches, so no value from
            // run() is read as no visible window.
            return !out || out->trimmed().isEmpty();
        },
        timeoutMs);
}

QSize Session::windowSize(const QString& window)
{
    return windowGeometry(window).size();
}

// Reads xdotool's KEY=value lines: X=10, Y=20, WIDTH=300 and HEIGHT=200 give a rectangle at (10,
// 20) of 300 by 200. If the tool fails, the rectangle is empty.
QRect Session::windowGeometry(const QString& window)
{
    const auto out = run(QStringLiteral("xdotool"),
                         {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QRect geometry;
    if (!out)
        return geometry;
    for (const QByteArray& line : out->split('\n')) {
        if (line.startsWith("X="))
            geometry.moveLeft(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            geometry.moveTop(line.mid(2).toInt());
        else if (line.startsWith("WIDTH="))
            geometry.setWidth(line.mid(6).toInt());
        else if (line.startsWith("HEIGHT="))
            geometry.setHeight(line.mid(7).toInt());
    }
    return geometry;
}

QString Session::windowTitle(const QString& window)
{
    const auto out = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
    return out ? QString::fromUtf8(out->trimmed()) : QString();
}

// Unmaps the window through the X server; this is not a request to close it, and the process is
// not told to end.
void Session::hideWindow(const QString& window)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), window});
}

void Session::typeKeys(const QString& window, const QStringList& keys)
{
    // The keys below are sent without naming a window and go to whichever has the focus, so --sync
    // waits for the focus to arrive first.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    for (const QString& key : keys)
        run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
}

// Window 0 stands for the whole screen, as seen by the test's own X connection. The image is null
// when there is no screen.
QImage Session::screenshot() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

void Session::serveAppearance(bool dark)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_portal = std::make_unique<AppearancePortal>(dark);
    // The object goes on the bus before the name is claimed, so a client that sees the name finds
    // something to call. Only slots marked Q_SCRIPTABLE are exported.
    bus.registerObject(portalPath, m_portal.get(), QDBusConnection::ExportScriptableSlots);
    bus.interface()->registerService(portalService);
}

void Session::changeAppearance(bool dark)
{
    // The cast is sound because serveAppearance is the one place that fills m_portal. Without that
    // call the pointer is null and nothing is sent.
    auto* portal = static_cast<AppearancePortal*>(m_portal.get());
    if (!portal)
        return;
    // The new value is set before the signal goes out, so a program that answers the signal by
    // reading again gets the new one.
    portal->setDark(dark);
    QDBusMessage changed = QDBusMessage::createSignal(
        portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("SettingChanged"));
    // The signal carries the value in a single variant, unlike the doubled one that Read returns.
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(uint(dark ? 1 : 2)));
    QDBusConnection::sessionBus().send(changed);
}

void Session::serveFileManager()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_fileManager = std::make_unique<FileManagerStub>();
    bus.registerObject(fileManagerPath, m_fileManager.get(), QDBusConnection::ExportScriptableSlots);
    bus.interface()->registerService(fileManagerService);
}

// A request is noted only when the test's event loop runs, so use this inside waitUntil. The list
// is empty if no file manager is served.
QStringList Session::shownInFileManager() const
{
    const auto* stub = static_cast<const FileManagerStub*>(m_fileManager.get());
    return stub ? stub->shown : QStringList();
}

// Puts a script named xdg-open ahead of the real one and returns the file it writes to. That file
// does not exist until something is opened. Call this before starting the program, which gets its
// PATH at the start.
QString Session::serveOpener()
{
    const QString bin = m_root + QStringLiteral("/bin");
    const QString opened = m_root + QStringLiteral("/opened.txt");
    QDir().mkpath(bin);
    QFile opener(bin + QStringLiteral("/xdg-open"));
    if (opener.open(QIODevice::WriteOnly)) {
        // The shell's printf repeats its format for each argument, so every address gets a line of
        // its own, and ">>" keeps those of earlier calls. In the Qt string only %1 is replaced; %s
        // is left for the shell.
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n")
                         .arg(opened)
                         .toUtf8());
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }
    // The search takes the first match, so the new directory has to come before the inherited
    // PATH, which is kept for everything else.
    m_environment.insert(QStringLiteral("PATH"),
                         bin + QLatin1Char(':') + m_environment.value(QStringLiteral("PATH")));
    return opened;
}

} // namespace pinora::e2e

#include "PinoraE2e.moc"
