/*
 * Checks the arithmetic behind the widget's look without drawing anything: grid size per family,
 * which card goes in which slot, which header is shown, and where a window goes when its screen
 * has disappeared. The second half covers FolderSwitcher, which works out neighbours, position
 * text and labels from a folder list and the current id. Both parts depend on their inputs alone,
 * so most tests are tables of cases run through one loop.
 */
#include "FolderSwitcher.h"
#include "L10n.h"
#include "QuickCopyEntry.h"
#include "SmartFolder.h"
#include "WidgetFamily.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Names run from F1 to Fn and 0 gives an empty list. The ids are random at each call, so a test
// that needs a folder's id has to keep the list it came from.
QList<FolderSummary> folders(int n)
{
    QList<FolderSummary> list;
    for (int i = 0; i < n; ++i)
        list.append(FolderSummary(QUuid::createUuid(), QStringLiteral("F%1").arg(i + 1)));
    return list;
}

// Fills in just the tab count and folder name, the two members the header cases vary.
QuickCopyEntry entryWith(int tabs, const QString& folderName)
{
    QuickCopyEntry entry;
    entry.tabs = folders(tabs);
    entry.folderName = folderName;
    return entry;
}

} // namespace

TEST(WidgetLayout, EachFamilyHasItsGridAndTheLargestSetsTheCardLimit)
{
    struct Case {
        WidgetFamily family;
        int columns, rows, capacity;
    };
    for (const Case& c : {Case{WidgetFamily::small, 1, 2, 2}, Case{WidgetFamily::medium, 2, 2, 4},
                          Case{WidgetFamily::large, 2, 5, 10}}) {
        EXPECT_EQ(WidgetLayout::columns(c.family), c.columns);
        EXPECT_EQ(WidgetLayout::rows(c.family), c.rows);
        EXPECT_EQ(WidgetLayout::capacity(c.family), c.capacity);
        // A family has to survive being written as text and read back, as its raw value is what a
        // caller can store.
        EXPECT_EQ(WidgetLayout::familyFromRawValue(WidgetLayout::rawValue(c.family)), c.family);
    }
    // The limit equals the largest grid, 2 x 5 = 10, so a read of that many cards can fill
    // whichever family is shown.
    EXPECT_EQ(WidgetLayout::cardLimit, WidgetLayout::capacity(WidgetFamily::large));
    EXPECT_FALSE(WidgetLayout::familyFromRawValue(QStringLiteral("extraLarge")));
}

TEST(WidgetLayout, AWidgetWhoseScreenIsGoneComesBackOnTheNearestOne)
{
    const QRect left(0, 0, 1280, 770);     // its panel takes the bottom 30 pixels
    const QRect right(1280, 0, 1920, 1080);
    const QSize medium = WidgetLayout::windowSize(WidgetFamily::medium);
    struct Case {
        const char* name;
        QList<QRect> screens;
        QPoint saved;
        QPoint placed;
    };
    // The window is 364 by 170. A window that still overlaps a screen stays put, even when it
    // sticks out: at x 1200 it reaches 1564 on a screen 1280 wide. One that overlaps none moves
    // just far enough to fit: from (2500, 600) x becomes 1280 - 364 = 916, while y stays because
    // 600 + 170 is exactly 770. With two screens the nearer one counts, so (2500, 1500) goes to y
    // 1080 - 170 = 910. Without screens the saved place is kept.
    const QList<Case> cases = {
        {"on its screen", {left, right}, {2500, 600}, {2500, 600}},
        {"partly on a screen stays", {left}, {1200, 700}, {1200, 700}},
        {"right monitor unplugged", {left}, {2500, 600}, {1280 - 364, 600}},
        {"below the bottom of the only screen", {left}, {100, 5000}, {100, 770 - 170}},
        {"above and left of every screen", {left, right}, {-900, -400}, {0, 0}},
        {"nearest of two screens", {left, right}, {2500, 1500}, {2500, 1080 - 170}},
        {"no screens at all", {}, {5000, 5000}, {5000, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint placed = WidgetLayout::reachablePosition(QRect(c.saved, medium), c.screens);
        EXPECT_EQ(placed, c.placed);
    }
}

TEST(WidgetLayout, CardsFillTheGridRowByRowAndEmptySlotsStayEmpty)
{
    struct Case {
        WidgetFamily family;
        int cards, row, column;
        std::optional<int> index;
    };
    // The index is row times columns plus column: medium at row 1, column 0 gives 1 x 2 + 0 = 2,
    // and large at 4,1 gives 9. There is none when the column or row lies outside the grid (small
    // at 0,1 or large at 5,0), or when the cards run out, as at medium 1,1 with three cards.
    const QList<Case> cases = {
        {WidgetFamily::small, 5, 0, 0, 0},      {WidgetFamily::small, 5, 1, 0, 1},
        {WidgetFamily::small, 5, 0, 1, {}},     {WidgetFamily::medium, 3, 0, 1, 1},
        {WidgetFamily::medium, 3, 1, 0, 2},     {WidgetFamily::medium, 3, 1, 1, {}},
        {WidgetFamily::large, 12, 0, 0, 0},     {WidgetFamily::large, 12, 0, 1, 1},
        {WidgetFamily::large, 12, 4, 1, 9},     {WidgetFamily::large, 12, 5, 0, {}},
        {WidgetFamily::large, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << WidgetLayout::rawValue(c.family).toStdString() << " "
                                        << c.cards << " cards at " << c.row << "," << c.column);
        EXPECT_EQ(WidgetLayout::cardIndex(c.family, c.row, c.column, c.cards), c.index);
    }
    // The smaller of capacity and card count: 2 of 5, 3 of 3, 10 of 12.
    EXPECT_EQ(WidgetLayout::visibleCount(WidgetFamily::small, 5), 2);
    EXPECT_EQ(WidgetLayout::visibleCount(WidgetFamily::medium, 3), 3);
    EXPECT_EQ(WidgetLayout::visibleCount(WidgetFamily::large, 12), 10);
}

TEST(WidgetLayout, ChoosesTheHeader)
{
    using H = WidgetLayout::Header;
    struct Case {
        WidgetFamily family;
        int tabs;
        QString name;
        H header;
    };
    // Two or more tabs mean a switcher whatever the name is: a pill on the small widget, a tab bar
    // on the others. With fewer tabs the folder's name is shown, or nothing if it is empty.
    const QList<Case> cases = {
        {WidgetFamily::medium, 0, QStringLiteral("Work"), H::folderName},
        {WidgetFamily::medium, 1, QStringLiteral("Work"), H::folderName},
        {WidgetFamily::large, 0, QString(), H::none},
        {WidgetFamily::small, 1, QString(), H::none},
        {WidgetFamily::small, 2, QStringLiteral("Work"), H::cyclePill},
        {WidgetFamily::small, 7, QString(), H::cyclePill},
        {WidgetFamily::medium, 2, QStringLiteral("Work"), H::tabBar},
        {WidgetFamily::large, 5, QStringLiteral("Work"), H::tabBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << WidgetLayout::rawValue(c.family).toStdString() << " "
                                        << c.tabs << " tabs");
        EXPECT_EQ(WidgetLayout::header(c.family, entryWith(c.tabs, c.name)), c.header);
    }
    // Small gives no hint even with cards on show; the larger families need at least one card.
    EXPECT_FALSE(WidgetLayout::offersTapHint(WidgetFamily::small, 2));
    EXPECT_FALSE(WidgetLayout::offersTapHint(WidgetFamily::medium, 0));
    EXPECT_TRUE(WidgetLayout::offersTapHint(WidgetFamily::large, 1));
}

TEST(FolderSwitcher, StepsWrapAroundAndAnUnknownCurrentCountsAsTheFirst)
{
    const QList<FolderSummary> five = folders(5);
    struct Case {
        std::optional<QUuid> current;
        int index, previous, next;
        QString position;
    };
    // Neighbours wrap at both ends: before index 0 of five comes 4, and after 4 comes 0. The
    // position text counts from one, so index 2 reads "3/5".
    const QList<Case> cases = {
        {five[2].id, 2, 1, 3, QStringLiteral("3/5")},
        {five[0].id, 0, 4, 1, QStringLiteral("1/5")},
        {five[4].id, 4, 3, 0, QStringLiteral("5/5")},
        {std::nullopt, 0, 4, 1, QStringLiteral("1/5")},
        {QUuid::createUuid(), 0, 4, 1, QStringLiteral("1/5")},
    };
    for (const Case& c : cases) {
        const FolderSwitcher switcher{five, c.current};
        EXPECT_EQ(switcher.currentIndex(), c.index);
        EXPECT_EQ(switcher.previousIndex(), c.previous);
        EXPECT_EQ(switcher.nextIndex(), c.next);
        EXPECT_EQ(switcher.positionText(), c.position);
    }
}

TEST(FolderSwitcher, FourFoldersMakeARowAndFiveAStepper)
{
    const FolderSwitcher four{folders(4), std::nullopt};
    EXPECT_FALSE(four.usesStepper());
    EXPECT_FALSE(four.pillShowsPosition());
    // Here isSelected differs from currentIndex, which falls back to 0 for an unknown current
    // folder.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(four.isSelected(i)) << "an unknown current selects no tab in the row";

    const QList<FolderSummary> fiveFolders = folders(5);
    const FolderSwitcher five{fiveFolders, fiveFolders[1].id};
    EXPECT_TRUE(five.usesStepper());
    EXPECT_TRUE(five.pillShowsPosition());
    EXPECT_TRUE(five.isSelected(1));
    EXPECT_FALSE(five.isSelected(0));

    // With two folders both steps lead to the other one: from 0, forward gives 1 and backward
    // wraps to 1.
    const FolderSwitcher two{folders(2), std::nullopt};
    EXPECT_EQ(two.nextIndex(), 1);
    EXPECT_EQ(two.previousIndex(), 1);
}

TEST(FolderSwitcher, NamesSmartFoldersAndLabelsItsButtons)
{
    const FolderSummary work(QUuid::createUuid(), QStringLiteral("Work"));
    const FolderSummary home(QUuid::createUuid(), QStringLiteral("Home"));
    // The current folder is in the middle, so the previous label needs a smart folder's name from
    // the table and the next one a folder's own name.
    const FolderSwitcher switcher{{FolderSummary(SmartFolder::images), work, home}, work.id};
    EXPECT_EQ(switcher.name(0), l10n::text(QStringLiteral("smartFolder.images")));
    EXPECT_EQ(switcher.previousLabel(),
              l10n::tr(QStringLiteral("a11y.widget.previousFolder %@"),
                       l10n::text(QStringLiteral("smartFolder.images"))));
    EXPECT_EQ(switcher.nextLabel(), l10n::tr(QStringLiteral("a11y.widget.nextFolder %@"), QStringLiteral("Home")));
    // The numbers are passed as qint64 to match the %lld placeholders; index 1 of three is spoken
    // as 2 of 3.
    EXPECT_EQ(switcher.positionLabel(),
              l10n::tr(QStringLiteral("a11y.widget.folderPosition %lld %lld"), qint64(2), qint64(3)));
    // Looks for the arguments themselves, because the comparisons above would also hold if the
    // translated text left them out.
    EXPECT_TRUE(switcher.nextLabel().contains(QStringLiteral("Home")));
    EXPECT_TRUE(switcher.positionLabel().contains(QStringLiteral("2")));
}
