#include "HomeSteps.h"
#include "PinoraE2e.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>

#include <cstdio>

#include <gtest/gtest.h>

using namespace pinora::e2e;

namespace {

// The empty starter folder with three text cards pasted into it, newest first: "third",
// "second", "first".
class Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = &user.start();
        window = startInEmptyFolder(user, *app);
        ASSERT_FALSE(window.isEmpty()) << app->log().join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(beforePasting());
        int added = 0;
        for (const char* text : {"first", "second", "third"}) {
            copyText(QString::fromLatin1(text));
            user.typeKeys(window, {"ctrl+v"});
            ++added;
            ASSERT_TRUE(Session::waitUntil(
                [&] { return app->count("clipboard captured: 1 added") == added; }, 15000))
                << app->log().join('\n').toStdString();
        }
    }

    virtual void beforePasting() {}

    QStringList shownOrder(int count) { return copiedByClicks(user, window, count); }

    Session user;
    Session::Program* app = nullptr;
    QString window;
};

// The same cards in a window one column wide, whose grid scrolls. The window is narrowed
// before the cards come in.
class NarrowGrid : public Grid {
protected:
    void beforePasting() override
    {
        Session::run(QStringLiteral("xdotool"),
                     {QStringLiteral("windowsize"), QStringLiteral("--sync"), window,
                      QStringLiteral("320"), QStringLiteral("620")});
        ASSERT_TRUE(Session::waitUntil([&] { return user.windowSize(window).width() == 320; },
                                       10000));
    }
};

} // namespace

TEST_F(Grid, AFolderShowsItsCardsNewestFirst)
{
    EXPECT_EQ(shownOrder(3), (QStringList{"third", "second", "first"}));
}

TEST_F(Grid, ACardDraggedOntoAnotherKeepsItsPlaceAfterARestart)
{
    // Onto the neighbour: a drag across several cells lands where the preview last showed
    // it, which on a loaded machine can trail the pointer by a cell.
    dragBetween(user, window, cardPoint(user, window, 0), cardPoint(user, window, 1));
    ASSERT_TRUE(app->waitForLog("card order stored")) << app->log().join('\n').toStdString();
    EXPECT_EQ(shownOrder(3), (QStringList{"second", "third", "first"}));

    stopProgram(window, *app);
    Session::Program& again = user.start();
    window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << again.log().join('\n').toStdString();
    // The window opens on the folder it showed last, or on the first one.
    ASSERT_TRUE(again.waitForLog("home shows")) << again.log().join('\n').toStdString();
    if (again.count("home shows folder 2 of 2, 3 cards") == 0) {
        ASSERT_TRUE(chooseInFolderMenu(user, again, window, 3));
        ASSERT_TRUE(again.waitForLog("home shows folder 2 of 2, 3 cards"))
            << again.log().join('\n').toStdString();
    }
    EXPECT_EQ(shownOrder(3), (QStringList{"second", "third", "first"}));
}

// A card dragged straight up moves: the grid does not take the drag for a scroll.
TEST_F(NarrowGrid, ACardDraggedStraightUpInAScrollingGridMoves)
{
    const QPoint third = cardPoint(user, window, 2);
    const QPoint first = cardPoint(user, window, 0);
    ASSERT_EQ(third.x(), first.x()) << "one column";
    // The cards stand where the clicks find them.
    ASSERT_EQ(shownOrder(3), (QStringList{"third", "second", "first"}));
    dragBetween(user, window, third, first);
    ASSERT_TRUE(app->waitForLog("card order stored")) << app->log().join('\n').toStdString();
    EXPECT_EQ(shownOrder(3), (QStringList{"first", "third", "second"}));
}

TEST_F(Grid, AFileDroppedFromAnotherProgramBecomesACard)
{
    // A picture, the kind of file a card keeps.
    const QString path = user.home() + QStringLiteral("/holiday.png");
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(0xe9, 0xc4, 0x6a));
    ASSERT_TRUE(picture.save(path));

    QProcess source;
    source.setProgram(QStringLiteral(PINORA_FILE_DRAG_WINDOW));
    source.setArguments({path});
    source.setProcessEnvironment(user.environment());
    source.start();
    ASSERT_TRUE(source.waitForStarted());
    QString sourceWindow;
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            const QByteArray out = source.readAllStandardOutput();
            if (out.startsWith("window "))
                sourceWindow = QString::fromLatin1(out.mid(7).trimmed());
            return !sourceWindow.isEmpty();
        },
        15000));
    // From the middle of the source window onto the second card of the grid.
    const QPoint from = screenPoint(user, sourceWindow, QPoint(100, 100));
    const QPoint to = screenPoint(user, window, cardPoint(user, window, 1));
    dragOnScreen(from, to);
    EXPECT_TRUE(app->waitForLog("drop captured: 1 added")) << app->log().join('\n').toStdString();
    // The picture is the newest card: a click on the first card copies it.
    clickAt(user, window, cardPoint(user, window, 0));
    EXPECT_TRUE(Session::waitUntil(
        [] {
            return Session::run(QStringLiteral("xclip"),
                                {QStringLiteral("-o"), QStringLiteral("-selection"),
                                 QStringLiteral("clipboard"), QStringLiteral("-t"),
                                 QStringLiteral("TARGETS")})
                .value_or(QByteArray())
                .contains("image/png");
        },
        5000));
    EXPECT_TRUE(Session::waitUntil(
        [&] { return source.readAllStandardOutput().contains("drag ended"); }, 10000));
    source.kill();
    source.waitForFinished();
}

TEST_F(Grid, ACardDraggedIntoAnotherProgramGivesItItsText)
{
    // A text field in another program, beside the main window.
    const QString typed = user.home() + QStringLiteral("/typed.txt");
    QProcess target;
    target.setProgram(QStringLiteral(PINORA_TEXT_WINDOW));
    target.setArguments({typed});
    target.setProcessEnvironment(user.environment());
    target.start();
    ASSERT_TRUE(target.waitForStarted());
    QString targetWindow;
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            targetWindow = QString::fromLatin1(
                Session::run(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--name"), QStringLiteral("^Pinora test window$")})
                    .value_or(QByteArray())
                    .split('\n')
                    .first());
            return !targetWindow.isEmpty();
        },
        15000));

    // The newest card, whose body the window reads only once the drag has started.
    const QPoint from = screenPoint(user, window, cardPoint(user, window, 0));
    const QPoint to = screenPoint(user, targetWindow, QPoint(200, 25));
    dragOnScreen(from, to);
    QByteArray received;
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            QFile file(typed);
            received = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return received == "third";
        },
        10000))
        << received.toStdString() << '\n'
        << app->log().join('\n').toStdString();
    // A drop in another program leaves the folder's order alone.
    EXPECT_EQ(shownOrder(3), (QStringList{"third", "second", "first"}));
    target.kill();
    target.waitForFinished();
}

TEST_F(Grid, TypingInTheSearchFieldShowsTheMatchingCardsOfEveryFolder)
{
    // Two starter cards of the first folder speak of copying; so does this one of the second.
    copyText(QStringLiteral("copy this too"));
    user.typeKeys(window, {"ctrl+v"});
    ASSERT_TRUE(
        Session::waitUntil([&] { return app->count("clipboard captured: 1 added") == 4; }, 15000));
    user.typeKeys(window, {"ctrl+f", "c", "o", "p", "y"});
    EXPECT_TRUE(app->waitForLog("search shows 3 cards")) << app->log().join('\n').toStdString();
    user.typeKeys(window, {"BackSpace", "BackSpace", "BackSpace", "BackSpace", "i", "r"});
    EXPECT_TRUE(app->waitForLog("search shows 2 cards")) << app->log().join('\n').toStdString();
}

// Without a pointer: Shift+Tab from the window goes round to the cards, the arrow keys move
// over them and Return copies; in the search field Down leads to the results and Return
// copies the result the keyboard is on. The clipboard holds "third" after the set-up.
TEST_F(Grid, TheKeyboardAloneCopiesCardsAndSearchResults)
{
    const auto holds = [](const char* text) {
        return Session::waitUntil([&] { return clipboardPlainText() == QLatin1String(text); },
                                  10000);
    };
    user.typeKeys(window, {"shift+Tab", "Right", "Return"});
    EXPECT_TRUE(holds("second")) << app->log().join('\n').toStdString();
    user.typeKeys(window, {"Right", "KP_Enter"});
    EXPECT_TRUE(holds("first")) << app->log().join('\n').toStdString();
    keepShot(user, "keyboard-card");

    user.typeKeys(window, {"ctrl+f", "t", "h", "i", "r"});
    ASSERT_TRUE(app->waitForLog("search shows 1 cards")) << app->log().join('\n').toStdString();
    user.typeKeys(window, {"Down"});
    keepShot(user, "keyboard-result");
    user.typeKeys(window, {"Return"});
    EXPECT_TRUE(holds("third")) << app->log().join('\n').toStdString();
}

// Not a check: the grid with text, link, rich text, image and colour cards in light and
// dark, for a person to look at. Run with --gtest_also_run_disabled_tests and
// PINORA_E2E_SHOTS=<directory>.
TEST(GridPictures, DISABLED_Screenshots)
{
    const QString dir = qEnvironmentVariable("PINORA_E2E_SHOTS");
    ASSERT_FALSE(dir.isEmpty());
    for (bool dark : {false, true}) {
        Session user;
        user.serveAppearance(dark);
        auto& app = user.start();
        const QString window = startInEmptyFolder(user, app);
        ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();

        QImage picture(480, 300, QImage::Format_RGB32);
        picture.fill(QColor(0x2a, 0x9d, 0x8f));
        const QString picturePath = user.home() + QStringLiteral("/picture.png");
        ASSERT_TRUE(picture.save(picturePath));
        const QString richPath = user.home() + QStringLiteral("/rich.html");
        QFile rich(richPath);
        ASSERT_TRUE(rich.open(QIODevice::WriteOnly));
        rich.write("<p>Some <b>rich</b> text with <i>style</i></p>");
        rich.close();
        const QList<QStringList> offers{
            {QStringLiteral("text/plain"),
             QStringLiteral("A note of three lines\nsecond line\nthird")},
            {QStringLiteral("text/plain"), QStringLiteral("https://example.org/pinora/cards")},
            {QStringLiteral("text/plain"), QStringLiteral("#E76F51")},
            {QStringLiteral("text/plain"), QStringLiteral("unbroken-").repeated(60)},
            {QStringLiteral("image/png"), picturePath},
            {QStringLiteral("text/html"), richPath},
        };
        int added = 0;
        for (const QStringList& item : offers) {
            if (item[0] != QStringLiteral("text/plain")) {
                QFile file(item[1]);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                offer(file.readAll(), item[0]);
            } else {
                copyText(item[1]);
            }
            user.typeKeys(window, {"ctrl+v"});
            ++added;
            ASSERT_TRUE(Session::waitUntil(
                [&] { return app.count("clipboard captured: 1 added") == added; }, 15000))
                << app.log().join('\n').toStdString();
        }
        // Let the pictures load and the cards settle.
        Session::waitUntil([] { return false; }, 1500);
        const QString path =
            dir + QStringLiteral("/grid-e2e-") + (dark ? "dark" : "light") + QStringLiteral(".png");
        user.screenshot().save(path);
        std::printf("%s\n", qPrintable(path));
    }
}
