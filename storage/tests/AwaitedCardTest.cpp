/*
 * Takes a handle from a card and checks which facts the handle fixes at that moment and which it
 * works out from the card when asked. Apart from the last test, each one takes a handle, then
 * edits, removes or orphans the card and asks again. Whether a card counts as gone depends on
 * whether it was in a context when the handle was taken, so the order of insert, take and remove
 * is what tells the cases apart.
 */
#include "AwaitedCard.h"

#include "ClipCard.h"
#include "Folder.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

namespace pinora {
namespace {

class AwaitedCardTest : public ::testing::Test {
protected:
    // The folder is not inserted by hand: it enters the context along with the card that refers to
    // it.
    std::shared_ptr<ClipCard> storedCard()
    {
        auto card =
            ClipCard::make(QStringLiteral("t"), QStringLiteral("hello"), ClipType::link, folder);
        context->insert(card);
        EXPECT_TRUE(context->save());
        return card;
    }

    std::unique_ptr<ModelContext> context = testing::memoryContext();
    std::shared_ptr<Folder> folder = Folder::make(QStringLiteral("Inbox"), 0);
};

TEST_F(AwaitedCardTest, KeepsWhatTheCardWasWhenTaken)
{
    auto card = storedCard();
    const QUuid id = card->id();
    const AwaitedCard awaited(card);
    card->setTypeRawValue(QStringLiteral("text"));
    EXPECT_EQ(awaited.id(), id);
    EXPECT_EQ(awaited.type(), ClipType::link);
    EXPECT_EQ(awaited.card(), card);

    // A raw value that names no known type reads as `other`. It takes a new handle to see this,
    // since the first one keeps `link`.
    card->setTypeRawValue(QStringLiteral("sticker"));
    EXPECT_EQ(AwaitedCard(card).type(), ClipType::other);
}

TEST_F(AwaitedCardTest, DeletionFromTheContextIsGoneBeforeItIsSaved)
{
    auto card = storedCard();
    const AwaitedCard awaited(card);
    EXPECT_FALSE(awaited.isGone());
    context->remove(card);
    EXPECT_TRUE(awaited.isGone());
}

TEST_F(AwaitedCardTest, SoftDeletionIsGoneUntilUndone)
{
    auto card = storedCard();
    const AwaitedCard awaited(card);
    card->setDeletedAt(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(awaited.isGone());
    card->setDeletedAt(std::nullopt);
    EXPECT_FALSE(awaited.isGone());
}

TEST_F(AwaitedCardTest, StoredCardLosingItsContextIsGone)
{
    // The test still holds the card, so the object outlives its context and is left with a null
    // one.
    auto card = storedCard();
    const AwaitedCard awaited(card);
    context.reset();
    EXPECT_EQ(card->modelContext(), nullptr);
    EXPECT_TRUE(awaited.isGone());
}

TEST_F(AwaitedCardTest, CardInNoContextIsGoneOnlyOnceDeleted)
{
    // Never inserted, so having no context does not make this card gone, unlike a card that had
    // one and lost it.
    auto card =
        ClipCard::make(QStringLiteral("t"), QStringLiteral("hello"), ClipType::text, folder);
    const AwaitedCard awaited(card);
    EXPECT_FALSE(awaited.isGone());

    card->setDeletedAt(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(awaited.isGone());
}

TEST_F(AwaitedCardTest, InsertedThenRemovedBeforeSavingIsGoneWhenTakenInside)
{
    auto card =
        ClipCard::make(QStringLiteral("t"), QStringLiteral("hello"), ClipType::text, folder);
    context->insert(card);
    const AwaitedCard awaited(card);
    context->remove(card);
    EXPECT_TRUE(awaited.isGone());
}

TEST_F(AwaitedCardTest, AttachedOnlyWhileInAContextAndNotDeleted)
{
    auto card =
        ClipCard::make(QStringLiteral("t"), QStringLiteral("hello"), ClipType::text, folder);
    EXPECT_FALSE(card->isAttached());
    context->insert(card);
    EXPECT_TRUE(card->isAttached());
    EXPECT_TRUE(folder->isAttached());
    // Soft deletion only sets a date and leaves the card attached; removal from the context is
    // what detaches it.
    card->setDeletedAt(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(card->isAttached());
    context->remove(card);
    EXPECT_FALSE(card->isAttached());
}

} // namespace
} // namespace pinora
