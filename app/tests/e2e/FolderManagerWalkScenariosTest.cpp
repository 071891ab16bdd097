#include "HomeSteps.h"
#include "PinoraE2e.h"
#include "WalkSteps.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

using namespace pinora::e2e;

// A folder of the folder manager dragged into a new place with the mouse, under a window
// manager, while the folder shown behind the sheet has more cards than the window holds
// and its grid has just had a card dragged: the row moves, not the grid behind it.
TEST(FolderManagerWalk, AFolderDraggedOverAGridThatScrollsMoves)
{
    Session user;
    auto& app = user.start();
    const QString window = startInEmptyFolder(user, app);
    ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
    ASSERT_EQ(folderNames(user), "Favorites|AI Prompts");
    // Five rows of three cards, taller than the window: the grid scrolls.
    for (int card = 1; card <= 15; ++card) {
        copyText(QStringLiteral("card %1").arg(card));
        ASSERT_TRUE(pasteAndWait(user, app, window, card)) << logOf(app).toStdString();
    }

    // A card moved in the grid first, as a user tidying up does: only after one did the
    // grid behind take a row's drag for a scroll.
    dragBetween(user, window, cardPoint(user, window, 0), cardPoint(user, window, 1));
    ASSERT_TRUE(app.waitForLog("card order stored")) << logOf(app).toStdString();

    const QSize size = user.windowSize(window);
    // The sheet, 520 by 560 in the middle of the window, over the first two columns of
    // cards: the folders in rows 44 points high from 242 points down; a row is dragged by
    // its icon, which lies over the first column.
    const QPoint sheet(size.width() / 2 - 260, size.height() / 2 - 280);
    const auto row = [&](int index) { return sheet + QPoint(25, 242 + 44 * index); };
    const QRect rows(sheet + QPoint(0, 220), QSize(520, 2 * 44));
    // The cards of the first column left of the sheet, under its shade.
    const QRect grid(16, 120, sheet.x() - 32, size.height() - 140);

    ASSERT_TRUE(logsAfter(app, QStringLiteral("folder manager opened"), [&] {
        ASSERT_TRUE(chooseInMainMenu(user, window, foldersMenu, manageRow(3)));
    })) << logOf(app).toStdString();
    // The pointer rests where the drag begins, so the cards it passed on the way settle
    // before the grid is looked at.
    const QPoint origin = contentOrigin(window);
    Session::run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                             QString::number((origin + row(1)).x()),
                                             QString::number((origin + row(1)).y())});
    ASSERT_TRUE(settlesAt(user, window, grid));
    ASSERT_TRUE(settlesAt(user, window, rows));
    const QImage gridBefore = placeAt(user, window, grid);

    // AI Prompts, the folder shown, pulled straight up above Favorites.
    QImage gridDuringDrag;
    dragOnScreen(origin + row(1), origin + row(0) + QPoint(0, -10), [&] {
        gridDuringDrag = placeAt(user, window, grid);
        keepShot(user, "folder-manager-drag");
    });
    EXPECT_TRUE(Session::waitUntil([&] { return folderNames(user) == "AI Prompts|Favorites"; },
                                   15000))
        << folderNames(user).toStdString() << '\n'
        << logOf(app).toStdString();
    EXPECT_TRUE(gridDuringDrag == gridBefore) << "the grid behind the sheet moved";
    ASSERT_TRUE(settlesAt(user, window, rows));
    keepShot(user, "folder-manager-dropped");
    EXPECT_TRUE(placeAt(user, window, grid) == gridBefore) << "the grid behind the sheet moved";

    // The rows stand in line: as a fresh sheet shows them.
    const QImage dropped = placeAt(user, window, rows);
    ASSERT_TRUE(logsAfter(app, QStringLiteral("folder manager closed"),
                          [&] { user.typeKeys(window, {"Escape"}); }))
        << logOf(app).toStdString();
    ASSERT_TRUE(logsAfter(app, QStringLiteral("folder manager opened"),
                          [&] { user.typeKeys(window, {"ctrl+shift+o"}); }))
        << logOf(app).toStdString();
    ASSERT_TRUE(settlesAt(user, window, rows));
    EXPECT_TRUE(placeAt(user, window, rows) == dropped) << "a row stayed out of line";
}
