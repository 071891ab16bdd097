/*
 * Checks how the smart folders pick and order cards, and how many cards they report. The ordering
 * tests build loose cards with times set as offsets from one fixed moment, pass them as a list,
 * and compare the resulting titles. The counting test goes through a saved store in memory
 * instead. Recents follow the latest use and stop at fifty cards, while images follow creation
 * time and have no such cap.
 */
#include "SmartFolderOrdering.h"

#include "ClipCard.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "support/IdOrder.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// The card has no folder and joins no context, so ordered() sees just the list it is given. The
// dates are set after make() so that they do not depend on the clock; leaving out used means the
// card was never used.
std::shared_ptr<ClipCard> card(const QString& title, const QDateTime& created,
                               std::optional<QDateTime> used = std::nullopt,
                               ClipType type = ClipType::text)
{
    auto made = ClipCard::make(title, QStringLiteral("x"), type, nullptr);
    made->setCreatedAt(created);
    made->setLastUsedAt(used);
    return made;
}

QStringList titles(const QList<std::shared_ptr<ClipCard>>& cards)
{
    QStringList out;
    for (const auto& each : cards)
        out.append(each->title());
    return out;
}

} // namespace

// A card's rank is the latest of its creation, its stored use and its pending use. In seconds
// after t0 that gives 50 for pendingLater, 40 for pendingEarlier (its pending 1 loses to its
// creation), 30 for usedBeforeMade and 20 for used. The input is in exactly the reverse order.
TEST(SmartFolderOrdering, RecentsByEffectiveUse)
{
    auto pendingLater = card(QStringLiteral("pendingLater"), t0, t0.addSecs(10));
    auto pendingEarlier = card(QStringLiteral("pendingEarlier"), t0.addSecs(40));
    auto usedBeforeMade = card(QStringLiteral("usedBeforeMade"), t0.addSecs(30), t0.addSecs(5));
    auto used = card(QStringLiteral("used"), t0, t0.addSecs(20));
    const QHash<QUuid, QDateTime> pending = {{pendingLater->id(), t0.addSecs(50)},
                                             {pendingEarlier->id(), t0.addSecs(1)}};

    const auto ordered = SmartFolderOrdering::ordered(
        SmartFolder::recents, {used, usedBeforeMade, pendingEarlier, pendingLater}, pending);
    EXPECT_EQ(titles(ordered),
              (QStringList{QStringLiteral("pendingLater"), QStringLiteral("pendingEarlier"),
                           QStringLiteral("usedBeforeMade"), QStringLiteral("used")}));
}

TEST(SmartFolderOrdering, EqualDatesGoByIdText)
{
    const QStringList ids = pinora::testing::idsOutOfTextOrder();
    QList<std::shared_ptr<ClipCard>> cards;
    for (const QString& id : ids) {
        // The id doubles as the title, so titles() shows the id order directly. The type is image
        // so that the same cards pass the filter of the images folder too.
        auto each = card(id, t0, std::nullopt, ClipType::image);
        each->setId(QUuid::fromString(id));
        cards.append(each);
    }
    const QStringList expected = pinora::testing::idsInTextOrder();
    for (SmartFolder folder : allSmartFolders())
        EXPECT_EQ(titles(SmartFolderOrdering::ordered(folder, cards)), expected);
}

TEST(SmartFolderOrdering, RecentsKeepTheFiftyNewest)
{
    // Cards go in oldest first: cutting to fifty before sorting would keep 0 to 49, whereas the
    // right result runs from 59 down to 10.
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 0; i < 60; ++i)
        cards.append(card(QString::number(i), t0.addSecs(i)));
    const auto ordered = SmartFolderOrdering::ordered(SmartFolder::recents, cards);
    ASSERT_EQ(ordered.size(), 50);
    EXPECT_EQ(ordered.first()->title(), QStringLiteral("59"));
    EXPECT_EQ(ordered.last()->title(), QStringLiteral("10"));
}

TEST(SmartFolderOrdering, ImagesKeepEveryImageNewestFirst)
{
    // Seventy images exceed the fifty that recents keep, so a shared cap would show in the size.
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 0; i < 70; ++i)
        cards.append(card(QString::number(i), t0.addSecs(i), std::nullopt, ClipType::image));
    // A later use does not move an image, and other types are dropped.
    cards[0]->setLastUsedAt(t0.addDays(1));
    // Newer than all the images, this card and the next would come first if the type filter let
    // them through.
    cards.append(card(QStringLiteral("text"), t0.addDays(2)));
    auto unknown = card(QStringLiteral("unknown"), t0.addDays(2));
    // This raw value resembles the folder's name but must not pass for the image type.
    unknown->setTypeRawValue(QStringLiteral("images"));
    cards.append(unknown);

    // The pending use three days on belongs to the second oldest image; it must not lift it above
    // "69".
    const auto ordered =
        SmartFolderOrdering::ordered(SmartFolder::images, cards, {{cards[1]->id(), t0.addDays(3)}});
    ASSERT_EQ(ordered.size(), 70);
    EXPECT_EQ(ordered.first()->title(), QStringLiteral("69"));
    EXPECT_EQ(ordered.last()->title(), QStringLiteral("0"));
}

TEST(SmartFolderOrdering, CardCount)
{
    auto context = pinora::testing::memoryContext();
    for (int i = 0; i < 80; ++i)
        context->insert(card({}, t0));
    // Soft-deleted images must not count: 65 image rows are saved, but the images folder reports
    // 60.
    for (int i = 0; i < 5; ++i) {
        auto deleted = card({}, t0, std::nullopt, ClipType::image);
        deleted->setDeletedAt(t0);
        context->insert(deleted);
    }
    for (int i = 0; i < 60; ++i)
        context->insert(card({}, t0, std::nullopt, ClipType::image));
    ASSERT_TRUE(context->save());

    // 140 live cards are in the store, so the count has to apply the same cap as the ordered list.
    EXPECT_EQ(SmartFolderOrdering::cardCount(SmartFolder::recents, *context), 50);
    EXPECT_EQ(SmartFolderOrdering::cardCount(SmartFolder::images, *context), 60);

    // Renaming the table makes later queries on it fail. The count has no error to return, so a
    // failed query reads as 0.
    ASSERT_TRUE(context->container()->connection().exec(
        QStringLiteral("ALTER TABLE ClipCard RENAME TO Gone")));
    for (SmartFolder folder : allSmartFolders())
        EXPECT_EQ(SmartFolderOrdering::cardCount(folder, *context), 0);
}
