#include "GridReorder.h"
#include "CardGrid.h"
#include "FeatureAdoption.h"
#include "GridFixture.h"
#include "L10n.h"
#include "SqliteConnection.h"
#include "StoreLease.h"
#include "support/LeaseHolder.h"

#include "DiskStore.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// A folder grid of cards a, b, c with drag reordering over it.
class GridReorderTest : public ::testing::Test, public GridFixture {
protected:
    GridReorderTest()
    {
        for (const char* title : {"c", "b", "a"})
            cards.prepend(addTitled(QString::fromLatin1(title), QStringLiteral("body")));
        grid.setEnvironment(environment.get());
        grid.setScope(CardScope::folder(inbox->id()));
        reorder.setGrid(&grid);
    }

    QString titles(const QAbstractItemModel* model) const
    {
        const int titleRole = model->roleNames().key("title");
        QString out;
        for (int row = 0; row < model->rowCount(); ++row)
            out += model->index(row, 0).data(titleRole).toString();
        return out;
    }

    QList<std::shared_ptr<ClipCard>> cards;
    CardGrid grid;
    GridReorder reorder;
};

} // namespace

TEST_F(GridReorderTest, ADropStoresThePreviewedOrderAndAsksForASync)
{
    QAbstractItemModelTester tester(reorder.cards(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    CardReorderController* controller = reorder.controller();
    ASSERT_TRUE(controller && controller->isEnabled());
    ASSERT_EQ(titles(reorder.cards()), QStringLiteral("abc"));

    auto mime = controller->beginDrag(cards[0]->id());
    ASSERT_TRUE(mime);
    controller->enteredCard(cards[2]->id());
    EXPECT_EQ(titles(reorder.cards()), QStringLiteral("bca")) << "the preview shows at once";
    EXPECT_TRUE(syncRequests.isEmpty());

    EXPECT_TRUE(controller->dropOnCard());
    controller->endDrag();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }));
    EXPECT_EQ(titles(grid.cards()), QStringLiteral("bca"));
    EXPECT_EQ(titles(reorder.cards()), QStringLiteral("bca"));
    EXPECT_EQ(syncRequests.size(), 1);
    // The daily hints stop suggesting reordering once the user has done it.
    EXPECT_TRUE(FeatureAdoption::has(FeatureAdoption::Milestone::reorder));
}

TEST_F(GridReorderTest, SmartFoldersAndPickingTurnReorderingOff)
{
    EXPECT_TRUE(reorder.controller()->isEnabled());
    selection.toggle(cards[0]->id());
    ASSERT_TRUE(selection.isActive());
    EXPECT_FALSE(reorder.controller()->isEnabled());
    selection.end();
    EXPECT_TRUE(reorder.controller()->isEnabled());

    grid.setScope(CardScope::smart(SmartFolder::recents));
    ASSERT_TRUE(reorder.controller());
    EXPECT_FALSE(reorder.controller()->isEnabled());
    EXPECT_FALSE(reorder.controller()->beginDrag(cards[0]->id()));
}

TEST_F(GridReorderTest, AFailedSaveSaysSoAndLeavesTheOrder)
{
    ASSERT_TRUE(context->container()->connection().exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ClipCard "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    CardReorderController* controller = reorder.controller();
    auto mime = controller->beginDrag(cards[2]->id());
    controller->enteredCard(cards[0]->id());
    controller->dropOnCard();
    controller->endDrag();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }));
    EXPECT_EQ(toast.messageText(), l10n::text(QStringLiteral("common.saveFailed")));
    EXPECT_EQ(titles(reorder.cards()), QStringLiteral("abc"));
    EXPECT_TRUE(syncRequests.isEmpty());
}

namespace {

// The same grid over a store on disk, whose "write" lease another process can hold.
class BusyStoreReorderTest : public ::testing::Test {
protected:
    BusyStoreReorderTest()
    {
        for (const char* key : {"a", "b", "c"}) {
            auto card = ClipCard::make(QString::fromLatin1(key), QStringLiteral("body"),
                                       ClipType::text, store.inbox);
            card->setFolderID(store.inbox->id());
            card->setSortKey(QString::fromLatin1(key));
            store.context->insert(card);
            cards.append(card);
        }
        EXPECT_TRUE(store.context->save().ok());
        grid.setEnvironment(services.environment.get());
        grid.setScope(CardScope::folder(store.inbox->id()));
        reorder.setGrid(&grid);
    }

    QString stored() const
    {
        QString order;
        for (const auto& card : store.storedCards())
            order += card->title();
        return order;
    }
    QString shown() const
    {
        const int titleRole = reorder.cards()->roleNames().key("title");
        QString order;
        for (int row = 0; row < reorder.cards()->rowCount(); ++row)
            order += reorder.cards()->index(row, 0).data(titleRole).toString();
        return order;
    }
    // Drags the first card onto the last and drops it there.
    void dropFirstOnLast()
    {
        CardReorderController* controller = reorder.controller();
        auto mime = controller->beginDrag(cards[0]->id());
        ASSERT_TRUE(mime);
        controller->enteredCard(cards[2]->id());
        EXPECT_TRUE(controller->dropOnCard());
        controller->endDrag();
    }

    DiskStore store;
    CardServicesFixture services{*store.context};
    QList<std::shared_ptr<ClipCard>> cards;
    CardGrid grid;
    GridReorder reorder;
};

} // namespace

TEST_F(BusyStoreReorderTest, ADropWaitsForTheStoreWithoutHoldingUpTheWindow)
{
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    dropFirstOnLast();
    CardReorderController* controller = reorder.controller();
    EXPECT_TRUE(controller->isStoring()) << "the drop came back while the store was busy";
    EXPECT_EQ(shown(), QStringLiteral("bca")) << "the preview stays while the order waits";
    EXPECT_EQ(stored(), QStringLiteral("abc"));
    EXPECT_FALSE(controller->beginDrag(cards[1]->id())) << "no new drag before it is stored";

    holder.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }, 5000));
    EXPECT_EQ(stored(), QStringLiteral("bca"));
    EXPECT_EQ(shown(), QStringLiteral("bca"));
    EXPECT_EQ(services.syncRequests.size(), 1);
}

TEST_F(BusyStoreReorderTest, AStoreBusyForLongerThanTheWaitSaysSoAndPutsTheCardBack)
{
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    dropFirstOnLast();
    CardReorderController* controller = reorder.controller();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }, 5000));
    EXPECT_EQ(services.toast.messageText(), l10n::text(QStringLiteral("common.saveFailed")));
    EXPECT_EQ(shown(), QStringLiteral("abc"));
    EXPECT_EQ(stored(), QStringLiteral("abc"));
    EXPECT_TRUE(services.syncRequests.isEmpty());
}
