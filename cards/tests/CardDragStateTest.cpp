/*
 * Checks the state behind dragging a card to a new place in a grid. A drag begins with a card's
 * id, each preview puts that card in the row of the card it is over, and arranged() applies the
 * previewed order to a list of ids. The drag state itself stores nothing: a drop is written by
 * passing the previewed order to CardReorder::commit. The fixture supplies four stored cards and a
 * save counter, so the tests can compare what is shown with what is stored.
 */
#include "CardDragState.h"

#include "CardReorder.h"
#include "ClipCard.h"
#include "Folder.h"
#include "ModelContext.h"
#include "support/MemoryStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A folder of cards a, b, c, d stored in that order, and a count of the store's saves.
class Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = pinora::testing::insertFolder(*context, QStringLiteral("F"));
        for (const char* key : {"a", "b", "c", "d"})
            cards.append(
                pinora::testing::insertCard(*context, folder, QString::fromLatin1(key), t0));
        ASSERT_TRUE(context->save());
        // Connected after the fixture's own save, so a test starts with the count at 0.
        QObject::connect(context.get(), &ModelContext::didSave, [this] { ++saves; });
    }

    // Indexes by letter, which works only for 'a' to 'd' and while SetUp appends the cards in that
    // order.
    QUuid id(char title) const { return cards[title - 'a']->id(); }
    QList<QUuid> ids(const char* titles) const
    {
        QList<QUuid> list;
        for (const char* t = titles; *t; ++t)
            list.append(id(*t));
        return list;
    }
    // Starts from the stored order each time, so any difference from "abcd" comes from the
    // preview.
    QList<QUuid> shown() const { return drag.arranged(ids("abcd")); }

    // Titles of the folder's cards in stored order.
    QString stored() const
    {
        auto ordered = ClipCard::orderedForWriting(folder->id(), *context);
        QString out;
        for (const auto& card : *ordered)
            out += card->title();
        return out;
    }

    // Declared before the folder and the cards, so it is destroyed after this fixture has let go
    // of them.
    std::unique_ptr<ModelContext> context = pinora::testing::memoryContext();
    std::shared_ptr<Folder> folder;
    QList<std::shared_ptr<ClipCard>> cards;
    int saves = 0;
    CardDragState drag;
};

} // namespace

TEST_F(Grid, PreviewMovesTheCardAtOnceAndTheDropStoresItInOneWrite)
{
    drag.begin(id('a'));
    EXPECT_EQ(drag.dimmedID(), id('a'));
    drag.preview(id('c'), shown());
    EXPECT_EQ(shown(), ids("bcad"));
    // shown() is already "bcad" here, so this step goes on from the previous preview: a moves from
    // row 2 to row 3, where d is.
    drag.preview(id('d'), shown());
    EXPECT_EQ(shown(), ids("bcda"));
    EXPECT_EQ(saves, 0) << "nothing is written while the card moves";

    // The commit must come before reset(), which clears the order passed here.
    const auto committed = CardReorder::commit(id('a'), *drag.previewOrder(), folder->id(), *context);
    ASSERT_TRUE(committed);
    EXPECT_TRUE(*committed);
    drag.reset();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored(), QStringLiteral("bcda"));
    EXPECT_FALSE(drag.previewOrder());
    EXPECT_FALSE(drag.dimmedID());
}

TEST_F(Grid, DragsThatEndWithoutADropHereStoreNothing)
{
    // Released outside every target, cancelled with Escape, or taken by another program:
    // the drag source reports the end, and the preview slides back.
    drag.begin(id('b'));
    drag.preview(id('d'), shown());
    ASSERT_TRUE(drag.previewOrder());
    drag.end();
    EXPECT_FALSE(drag.previewOrder());
    EXPECT_FALSE(drag.dimmedID());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(stored(), QStringLiteral("abcd"));
    EXPECT_FALSE(drag.startedID()) << "a drop reported after the end has no card to store";
}

TEST_F(Grid, ADropOnAnotherGridStoresNothing)
{
    CardDragState panel;
    drag.begin(id('a'));
    drag.preview(id('c'), shown());

    // The other grid neither previews nor stores a drag it does not own.
    panel.preview(id('c'), panel.arranged(ids("abcd")));
    EXPECT_FALSE(panel.previewOrder());
    EXPECT_FALSE(panel.ownsDrag());
    panel.reset();
    drag.end();

    EXPECT_EQ(saves, 0);
    EXPECT_EQ(stored(), QStringLiteral("abcd"));
    // The ended drag's state is still the current one, although it no longer has a started card.
    EXPECT_EQ(CardDragState::current(), &drag);
}

TEST_F(Grid, ADropWithoutAPreviewStoresNothing)
{
    drag.begin(id('a'));
    drag.preview(id('a'), shown());
    EXPECT_FALSE(drag.previewOrder()) << "a card over itself does not move";
    drag.preview(QUuid::createUuid(), shown());
    EXPECT_FALSE(drag.previewOrder()) << "a card the grid does not show is no place";
    EXPECT_FALSE(drag.previewMove(ids("abcd"))) << "nothing to store";
    EXPECT_EQ(saves, 0);
}

TEST_F(Grid, RestartingTheSameCardKeepsThePreviewAnotherCardDropsIt)
{
    drag.begin(id('a'));
    drag.preview(id('c'), shown());
    const auto preview = drag.previewOrder();
    drag.begin(id('a'));
    EXPECT_EQ(drag.previewOrder(), preview);
    drag.begin(id('b'));
    EXPECT_FALSE(drag.previewOrder());
}

TEST_F(Grid, ObserversHearOnlyRealChanges)
{
    QSignalSpy dimmed(&drag, &CardDragState::dimmedIDChanged);
    QSignalSpy previewed(&drag, &CardDragState::previewOrderChanged);
    drag.begin(id('a'));
    drag.begin(id('a'));
    // Both calls pass the same plain list, so they ask for the same order. shown() would already
    // hold the first move and make the second call a different one.
    drag.preview(id('c'), ids("abcd"));
    drag.preview(id('c'), ids("abcd"));
    EXPECT_EQ(dimmed.count(), 1);
    EXPECT_EQ(previewed.count(), 1);
    EXPECT_EQ(drag.property("dimmedID").toString(),
              cards[0]->id().toString(QUuid::WithoutBraces).toUpper());
}

TEST_F(Grid, AGridThatGoesAwayTakesItsDragAlong)
{
    {
        CardDragState panel;
        panel.begin(id('a'));
        panel.preview(id('c'), panel.arranged(ids("abcd")));
        EXPECT_EQ(CardDragState::current(), &panel);
    }
    // The panel was current until its scope closed, so its destruction must clear the pointer, or
    // it would dangle.
    EXPECT_EQ(CardDragState::current(), nullptr);
    EXPECT_EQ(saves, 0);
}

TEST(CardDragStateArranged, PreviewPlacesComeFirstAndUnknownCardsFollowInTheirOrder)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(),
                added = QUuid::createUuid();
    CardDragState drag;
    EXPECT_EQ(drag.arranged({a, b, c}), (QList<QUuid>{a, b, c})) << "no preview, no change";
    drag.begin(c);
    drag.preview(a, {a, b, c});
    // The preview holds c, a, b. The card it does not know is second in the list passed in, yet
    // comes out last.
    EXPECT_EQ(drag.arranged({a, added, b, c}), (QList<QUuid>{c, a, b, added}));
}

TEST_F(Grid, ThePreviewIsOneRowMoveOfTheDraggedCard)
{
    EXPECT_FALSE(drag.previewMove(ids("abcd")));
    drag.begin(id('a'));
    EXPECT_FALSE(drag.previewMove(ids("abcd"))) << "dragging alone moves nothing";
    drag.preview(id('c'), shown());
    EXPECT_EQ(drag.previewMove(ids("abcd")), (std::pair<qsizetype, qsizetype>{0, 2}));
    // In "bcad" b is at row 0, so a goes back there and the order is "abcd" again.
    drag.preview(id('b'), shown());
    EXPECT_EQ(shown(), ids("abcd"));
    EXPECT_FALSE(drag.previewMove(ids("abcd"))) << "back in its own place";
    drag.preview(id('d'), shown());
    // A card saved meanwhile in front of the folder shifts both rows.
    const QUuid added = QUuid::createUuid();
    // With the added card at row 0, a is at row 1 and d at row 4, so the move that was 0 to 3
    // becomes 1 to 4.
    EXPECT_EQ(drag.previewMove(QList<QUuid>{added} + ids("abcd")),
              (std::pair<qsizetype, qsizetype>{1, 4}));
}
