#include "HomeSteps.h"
#include "LibrarySteps.h"
#include "PinoraE2e.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>

using namespace pinora::e2e;

namespace {

const QString widgetProgram = QStringLiteral(PINORA_WIDGET_EXECUTABLE);
const QString widgetWindows = QStringLiteral("^Quick Copy$");

// Places a widget of `family` on the user's desktop, as the gallery's Add does.
void placeWidget(Session& user, const QString& family, QPoint at)
{
    const QString dir = user.dataHome() + QStringLiteral("/group.com.brackwell.Pinora/widgets");
    QDir().mkpath(dir);
    QFile record(dir + QLatin1Char('/') +
                 QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                 QStringLiteral(".json"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(QStringLiteral(R"({"kind":"QuickCopyWidget","family":"%1","x":%2,"y":%3})")
                     .arg(family).arg(at.x()).arg(at.y()).toUtf8());
}

// Starts Pinora on its home screen and places a widget of `family` at `at`. Pinora's
// window moves to the left edge, so that the widgets on the right of the screen are in
// plain view and take the clicks meant for them.
void startHomeBesideAWidget(Session& user, const QString& family, QPoint at,
                            Session::Program*& app, QString& window)
{
    app = &user.start();
    window = startHome(user, *app);
    ASSERT_FALSE(window.isEmpty()) << app->log().join('\n').toStdString();
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")});
    placeWidget(user, family, at);
}

struct Shown {
    int cards = -1;
    QString folder;
};

// What the widget said it shows last: its number of cards and the folder's id.
Shown lastShown(Session::Program& widget)
{
    static const QRegularExpression line(QStringLiteral("widget shows (\\d+) cards of (\\S+)"));
    Shown shown;
    for (const QString& text : widget.log()) {
        const auto match = line.match(text);
        if (match.hasMatch())
            shown = {match.captured(1).toInt(), match.captured(2)};
    }
    return shown;
}

bool waitForShown(Session::Program& widget, const std::function<bool(const Shown&)>& wanted,
                  int timeoutMs = 15000)
{
    return Session::waitUntil([&] { return wanted(lastShown(widget)); }, timeoutMs);
}

// The widget's views printed no warning: a binding error or a missing component shows here.
void expectNoQmlWarnings(Session::Program& widget)
{
    const QStringList warnings = widget.log().filter(QStringLiteral(".qml"));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Pastes `text` into Pinora's window as the user does.
void pasteInPinora(Session& user, Session::Program& app, const QString& window, const QString& text)
{
    const int before = app.count(QStringLiteral("clipboard captured: 1 added"));
    copyText(text);
    user.typeKeys(window, {"ctrl+v"});
    ASSERT_TRUE(Session::waitUntil(
        [&] { return app.count(QStringLiteral("clipboard captured: 1 added")) > before; }, 15000))
        << app.log().join('\n').toStdString();
}

// A paste in Pinora shows in the widget: how long it took from the paste's save.
void expectPasteShows(Session& user, Session::Program& app, Session::Program& widget,
                      const QString& window, const char* how)
{
    const Shown before = lastShown(widget);
    pasteInPinora(user, app, window, QStringLiteral("pasted for the widget"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(waitForShown(widget, [&](const Shown& now) { return now.cards == before.cards + 1; }))
        << widget.log().join('\n').toStdString();
    std::printf("[ measured ] the paste showed in the widget %lld ms after Pinora saved it (%s)\n",
                static_cast<long long>(clock.elapsed()), how);
}

} // namespace

TEST(Widget, ShowsTheFolderOfPinoraFollowsAPasteAndCopiesAClickedCard)
{
    Session user;
    // A desktop's window manager: the widget asks it to keep its windows below the others
    // and off the taskbar.
    ASSERT_TRUE(user.startWindowManager());
    Session::Program* started = nullptr;
    QString window;
    ASSERT_NO_FATAL_FAILURE(
        startHomeBesideAWidget(user, QStringLiteral("large"), QPoint(910, 20), started, window));
    auto& app = *started;

    auto& widget = user.startProgram(widgetProgram);
    ASSERT_TRUE(waitForShown(widget, [](const Shown& s) { return s.cards > 0; }))
        << widget.log().join('\n').toStdString();
    const QString widgetWindow = user.waitForWindowsNamed(widgetWindows).value(0);
    ASSERT_FALSE(widgetWindow.isEmpty());
    EXPECT_EQ(user.windowSize(widgetWindow), QSize(364, 382));

    expectPasteShows(user, app, widget, window, "reload signal and store watch");

    // The newest card sits top left; a click has Pinora copy it.
    copyText(QStringLiteral("-"));
    QString copied;
    clickAt(user, widgetWindow, QPoint(90, 70));
    Session::waitUntil(
        [&] {
            copied = clipboardPlainText();
            return copied == QStringLiteral("pasted for the widget");
        },
        15000);
    EXPECT_EQ(copied, QStringLiteral("pasted for the widget")) << app.log().join('\n').toStdString();
    EXPECT_TRUE(widget.isRunning());
    expectNoQmlWarnings(widget);
}

TEST(Widget, WithoutASessionBusTheStoreWatchFollowsAPaste)
{
    Session user;
    user.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                              QStringLiteral("unix:path=") + user.home() + QStringLiteral("/no-bus"));
    ASSERT_TRUE(user.startWindowManager());
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    placeWidget(user, QStringLiteral("medium"), QPoint(910, 20));

    auto& widget = user.startProgram(widgetProgram);
    ASSERT_TRUE(waitForShown(widget, [](const Shown& s) { return s.cards > 0; }))
        << widget.log().join('\n').toStdString();
    expectPasteShows(user, app, widget, window, "store watch alone");
}

TEST(Widget, AFolderSwitchedInTheWidgetStaysAfterARestart)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    Session::Program* app = nullptr;
    QString window;
    ASSERT_NO_FATAL_FAILURE(
        startHomeBesideAWidget(user, QStringLiteral("small"), QPoint(1100, 20), app, window));

    auto* widget = &user.startProgram(widgetProgram);
    ASSERT_TRUE(waitForShown(*widget, [](const Shown& s) { return s.cards >= 0; }));
    const QString first = lastShown(*widget).folder;
    const QString widgetWindow = user.waitForWindowsNamed(widgetWindows).value(0);
    ASSERT_FALSE(widgetWindow.isEmpty());

    // The pill in the header moves on to the next folder.
    clickAt(user, widgetWindow, QPoint(85, 23));
    waitForShown(*widget, [&](const Shown& s) { return s.folder != first; });
    const QString switched = lastShown(*widget).folder;
    ASSERT_NE(switched, first) << widget->log().join('\n').toStdString();

    ASSERT_TRUE(widget->stop());
    widget = &user.startProgram(widgetProgram);
    EXPECT_TRUE(waitForShown(*widget, [&](const Shown& s) { return s.folder == switched; }))
        << widget->log().join('\n').toStdString();
    expectNoQmlWarnings(*widget);
}

TEST(Widget, StartedBeforePinoraEverRanItShowsTheEmptyStateAndThenTheCards)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    placeWidget(user, QStringLiteral("medium"), QPoint(910, 20));
    auto& widget = user.startProgram(widgetProgram);
    ASSERT_TRUE(widget.waitForLog(QStringLiteral("widget shows 0 cards of no folder")))
        << widget.log().join('\n').toStdString();
    EXPECT_EQ(widget.count(QStringLiteral("read failed")), 0) << "no store yet is no failure";

    auto& app = user.start();
    ASSERT_FALSE(startHome(user, app).isEmpty()) << app.log().join('\n').toStdString();
    EXPECT_TRUE(waitForShown(widget, [](const Shown& s) { return s.cards > 0; }))
        << widget.log().join('\n').toStdString();
    expectNoQmlWarnings(widget);
}

TEST(Widget, AWidgetShownAgainReadsAnew)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    placeWidget(user, QStringLiteral("small"), QPoint(1100, 20));
    auto& widget = user.startProgram(widgetProgram);
    ASSERT_TRUE(widget.waitForLog(QStringLiteral("widget shows")));
    const QString widgetWindow = user.waitForWindowsNamed(widgetWindows).value(0);
    ASSERT_FALSE(widgetWindow.isEmpty()) << widget.log().join('\n').toStdString();
    const int reads = widget.count(QStringLiteral("widget shows"));

    user.hideWindow(widgetWindow);
    ASSERT_TRUE(Session::waitUntil(
        [&] { return user.waitForWindowsNamed(widgetWindows, 1, 0).isEmpty(); }, 15000));
    Session::run(QStringLiteral("xdotool"), {QStringLiteral("windowmap"), widgetWindow});

    EXPECT_TRUE(Session::waitUntil(
        [&] { return widget.count(QStringLiteral("widget shows")) > reads; }, 15000))
        << widget.log().join('\n').toStdString();
}

// A widget added beside a library whose store file was emptied reads nothing and writes
// nothing: the store stays an empty file, so start after start Pinora shows the
// store-unavailable screen, and every image of the library stays.
TEST(Widget, AWidgetAddedBesideAnEmptyStoreLeavesTheLibraryAsItIs)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    const QStringList images = writeLibraryImages(user, 3);
    ASSERT_NO_FATAL_FAILURE(emptyTheStore(user));

    {
        // With no widget placed yet the program opens its gallery; its first Add places one.
        auto& widget = user.startProgram(widgetProgram);
        const QString gallery = user.waitForWindowsNamed(QStringLiteral("^Add Widget$")).value(0);
        ASSERT_FALSE(gallery.isEmpty()) << widget.log().join('\n').toStdString();
        user.typeKeys(gallery, {"Tab", "space"});
        ASSERT_TRUE(widget.waitForLog(QStringLiteral("widget shows")))
            << widget.log().join('\n').toStdString();
        ASSERT_TRUE(widget.stop());
        EXPECT_GT(widget.count(QStringLiteral("(read failed)")), 0)
            << widget.log().join('\n').toStdString();
    }
    EXPECT_EQ(QFileInfo(user.storePath()).size(), 0) << "the widget wrote into the store";
    EXPECT_FALSE(QFileInfo::exists(user.storePath() + QStringLiteral("-wal")));

    ASSERT_NO_FATAL_FAILURE(startTwiceOverALostStore(user, QStringLiteral("clip_store:1"),
                                                     QStringLiteral("unavailable-empty-store")));
    EXPECT_EQ(QFileInfo(user.storePath()).size(), 0);
    for (const QString& image : images)
        EXPECT_TRUE(QFileInfo::exists(image)) << image.toStdString();
}

namespace {

// What `xprop` says of a property of `window`, as one line ("_NET_WM_DESKTOP(CARDINAL) = 2").
QString windowProperty(const QString& window, const char* property)
{
    const auto out = Session::run(QStringLiteral("xprop"),
                                  {QStringLiteral("-id"), window, QString::fromLatin1(property)});
    return out ? QString::fromLatin1(*out).trimmed() : QString();
}

QString currentDesktop()
{
    const auto out = Session::run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")});
    return out ? QString::fromLatin1(*out).trimmed() : QString();
}

} // namespace

// Desktop widgets belong to the desktop, not to one workspace: switching workspaces leaves
// the widget in view.
TEST(Widget, AWidgetShowsOnEveryWorkspace)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    placeWidget(user, QStringLiteral("medium"), QPoint(900, 40));
    auto& widget = user.startProgram(widgetProgram);
    const QString widgetWindow = user.waitForWindowsNamed(widgetWindows).value(0);
    ASSERT_FALSE(widgetWindow.isEmpty()) << widget.log().join('\n').toStdString();

    // Every workspace: the desktop number 0xFFFFFFFF.
    EXPECT_TRUE(Session::waitUntil(
        [&] { return windowProperty(widgetWindow, "_NET_WM_DESKTOP").endsWith(QStringLiteral("= 4294967295")); },
        15000))
        << windowProperty(widgetWindow, "_NET_WM_DESKTOP").toStdString();

    for (const QString& desktop : {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")}) {
        SCOPED_TRACE(desktop.toStdString());
        Session::run(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), desktop});
        ASSERT_TRUE(Session::waitUntil([&] { return currentDesktop() == desktop; }, 15000));
        EXPECT_EQ(user.waitForWindowsNamed(widgetWindows, 1, 5000), QStringList{widgetWindow})
            << "the widget stays in view on workspace " << desktop.toStdString();
    }
    EXPECT_TRUE(widget.isRunning());
    expectNoQmlWarnings(widget);
}

// A widget last placed on a monitor that is no longer there comes back on the screen there
// is, where the user can reach it and its menu.
TEST(Widget, AWidgetKeptOffEveryScreenComesBackOnTheScreen)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    const QRect screen(0, 0, 1280, 800);
    placeWidget(user, QStringLiteral("medium"), QPoint(2600, 300));
    auto& widget = user.startProgram(widgetProgram);
    const QString widgetWindow = user.waitForWindowsNamed(widgetWindows).value(0);
    ASSERT_FALSE(widgetWindow.isEmpty()) << widget.log().join('\n').toStdString();
    ASSERT_TRUE(widget.waitForLog(QStringLiteral("widget shows")));

    QRect geometry;
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            geometry = user.windowGeometry(widgetWindow);
            return geometry.size() == QSize(364, 170) && screen.contains(geometry);
        },
        15000))
        << geometry.x() << "," << geometry.y();
    EXPECT_EQ(geometry.y(), 300) << "it keeps its height on the screen";
    expectNoQmlWarnings(widget);
}

// After Add the new widget is in view: the gallery that covered the desktop goes.
TEST(Widget, AddingAWidgetShowsIt)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    auto& widget = user.startProgram(widgetProgram);
    const QString gallery = user.waitForWindowsNamed(QStringLiteral("^Add Widget$")).value(0);
    ASSERT_FALSE(gallery.isEmpty()) << widget.log().join('\n').toStdString();
    user.typeKeys(gallery, {"Tab", "space"});

    const QString widgetWindow = user.waitForWindowsNamed(widgetWindows).value(0);
    ASSERT_FALSE(widgetWindow.isEmpty()) << widget.log().join('\n').toStdString();
    EXPECT_TRUE(Session::waitUntil(
        [&] { return user.waitForWindowsNamed(QStringLiteral("^Add Widget$"), 1, 0).isEmpty(); }, 15000))
        << "the gallery stays open over the new widget";
    EXPECT_EQ(user.waitForWindowsNamed(widgetWindows), QStringList{widgetWindow});
    EXPECT_TRUE(widget.isRunning()) << "the widget program runs on without its gallery";
    expectNoQmlWarnings(widget);
}
