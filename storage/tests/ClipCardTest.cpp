/*
 * Checks what a card works out from its stored fields: its type from raw text, its preview, its
 * recency date, whether it still waits for content and whether the backend may hold it. Where no
 * store is needed, a test builds a card in memory, sets a few fields and reads the answer back.
 * Where saving, partial loading or change tracking matters, the card goes through a context first,
 * and a second context over the same data shows what really reached the store.
 */
#include "ClipCard.h"
#include "ClipPreview.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "Folder.h"
#include "GuiThreadGuard.h"
#include "GuiStatementGuard.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::memoryContext;

namespace {

// The card has no folder and belongs to no context, so tests can change its fields without a
// store.
std::shared_ptr<ClipCard> textCard(const QString& content = QStringLiteral("hello"))
{
    return ClipCard::make(QString(), content, ClipType::text, nullptr);
}


} // namespace

TEST(ClipCard, NewCardStartsUnsyncedAtTheFirstKey)
{
    auto folder = Folder::make(QStringLiteral("Inbox"), 0);
    auto card =
        ClipCard::make(QStringLiteral("t"), QStringLiteral("  some text"), ClipType::link, folder);
    EXPECT_EQ(card->folderID(), std::optional<QUuid>(folder->id()));
    EXPECT_EQ(card->folder(), folder);
    ASSERT_EQ(folder->cards().size(), 1);
    EXPECT_EQ(folder->cards().first(), card);
    EXPECT_FALSE(card->serverKnown());
    EXPECT_TRUE(card->needsSync());
    EXPECT_FALSE(card->extensionUploadPending());
    EXPECT_FALSE(card->pushAttempted());
    EXPECT_EQ(card->sortKey(), QStringLiteral("100000000000000000"));
    EXPECT_EQ(card->typeRawValue(), QStringLiteral("link"));
    EXPECT_EQ(card->canonicalMime(), QStringLiteral("text/uri-list"));
    EXPECT_EQ(card->canonicalUTI(), QString());
    EXPECT_TRUE(card->representations().isEmpty());
    EXPECT_EQ(card->byteSize(), 0);
    EXPECT_GE(card->updatedAt(), card->createdAt());
    EXPECT_EQ(card->previewText(),
              ClipPreview::text(QStringLiteral("  some text"), ClipType::link));
    EXPECT_FALSE(card->id().isNull());

    // Without a folder both the link and the folder id stay unset; a null id would not do, because
    // the id is optional.
    auto loose = textCard();
    EXPECT_EQ(loose->folder(), nullptr);
    EXPECT_EQ(loose->folderID(), std::nullopt);
    EXPECT_EQ(ClipCard::make({}, {}, ClipType::image, nullptr)->previewText(), QString());
}

TEST(ClipCard, UnknownRawTypeReadsAsOther)
{
    auto card = textCard(QString());
    // Raw names are matched with their case: "Text" is not "text", so it reads as other instead of
    // failing.
    card->setTypeRawValue(QStringLiteral("Text"));
    EXPECT_EQ(card->type(), ClipType::other);
    EXPECT_TRUE(card->hasBinaryContent());
    // Empty content plus a blob would mean waiting for a text card. Type other counts as binary,
    // so the same fields give false here.
    card->setBlobID(QStringLiteral("blob"));
    EXPECT_FALSE(card->isAwaitingContent());
    card->setType(ClipType::color);
    EXPECT_EQ(card->typeRawValue(), QStringLiteral("color"));
}

TEST(ClipCard, WritingTheTypeLeavesMimeAndPreview)
{
    auto card = textCard(QStringLiteral("words"));
    const QString preview = card->previewText();
    // Mime and preview were derived when the card was made as text. A later type change leaves
    // them as they were, so they can disagree with the type.
    card->setType(ClipType::image);
    EXPECT_EQ(card->typeRawValue(), QStringLiteral("image"));
    EXPECT_EQ(card->canonicalMime(), QStringLiteral("text/plain"));
    EXPECT_EQ(card->previewText(), preview);
}

TEST(ClipCard, AwaitingContent)
{
    // A card waits only if it has a blob, its content is empty and its type keeps its content as
    // text. Color counts as such a type; image and other do not, since their empty content is
    // normal.
    struct Case {
        ClipType type;
        bool hasBlob;
        QString content;
        bool awaiting;
    } cases[] = {
        {ClipType::text, true, QString(), true},
        {ClipType::text, true, QStringLiteral("x"), false},
        {ClipType::text, false, QString(), false},
        {ClipType::image, true, QString(), false},
        {ClipType::other, true, QString(), false},
        {ClipType::color, true, QString(), true},
    };
    for (const Case& c : cases) {
        auto card = ClipCard::make({}, c.content, c.type, nullptr);
        if (c.hasBlob)
            card->setBlobID(QStringLiteral("b"));
        EXPECT_EQ(card->isAwaitingContent(), c.awaiting)
            << rawValue(c.type).toStdString() << " blob " << c.hasBlob;
    }
}

// A synced card whose text arrived may hold many megabytes: whether it still waits for
// them is told from the store without reading the body, which stays unloaded, and without
// a long statement on the GUI thread (the test programs fail one).
TEST(ClipCard, AStoredCardTellsWhetherItAwaitsContentWithoutItsBody)
{
    // Declared first so that it watches until the test ends; only the filling block below is
    // exempt.
    const pinora::testing::FailOnLongGuiStatements watching;
    ModelConfiguration configuration;
    configuration.url =
        pinora::testing::makeTempDir(QStringLiteral("awaiting")) + QStringLiteral("/default.store");
    QUuid arrived, waiting;
    {
        // Writing the large body is slow by design. The allowance ends with this block, so the
        // reads under test run without it.
        const GuiThreadGuard::AllowLongStatements filling;
        // This context and its container go away with the block, so the reading context below
        // starts with no card loaded.
        ModelContext writer(*ClipStore::makeContainer(configuration));
        // The first body has 20 * 1024 * 1024 = 20,971,520 characters, the second none. Both cards
        // get a blob, so only the content tells them apart.
        for (const QString& content : {QString(20 * 1024 * 1024, QLatin1Char('x')), QString()}) {
            auto card = textCard(content);
            card->setBlobID(QStringLiteral("blob"));
            writer.insert(card);
            (content.isEmpty() ? waiting : arrived) = card->id();
        }
        ASSERT_TRUE(writer.save().ok());
    }

    ModelContext context(*ClipStore::makeContainer(configuration));
    struct Case {
        QUuid id;
        bool awaiting;
    } cases[] = {{arrived, false}, {waiting, true}};
    for (const Case& c : cases) {
        FetchDescriptor<ClipCard> byID;
        byID.predicate = CardKey::id == c.id;
        // Type and blob id are loaded because the answer depends on them too; the content is left
        // out on purpose.
        byID.fetchOnly(CardKey::id, CardKey::typeRawValue, CardKey::blobID);
        const auto card = context.fetch(byID).value().first();
        EXPECT_EQ(card->isAwaitingContent(), c.awaiting);
        EXPECT_EQ(ClipQueries::contentIsEmpty(context, c.id).value(), c.awaiting);
        // Asked last, so that a body loaded by either of the two questions above would show up
        // here.
        EXPECT_FALSE(card->isLoaded(CardKey::content.index));
    }
    // An unknown id is neither an error nor an empty card: the query succeeds with false.
    EXPECT_FALSE(ClipQueries::contentIsEmpty(context, QUuid::createUuid()).value());
}

TEST(ClipCard, MayBeOnBackendWhenAnyFlagIsSet)
{
    // Each bit stands for one flag, so 0 to 7 covers all combinations. With 5, for example,
    // serverKnown and pushAttempted are set and the upload flag is not; only 0 may give false.
    for (int flags = 0; flags < 8; ++flags) {
        auto card = textCard();
        card->setServerKnown(flags & 1);
        card->setExtensionUploadPending(flags & 2);
        card->setPushAttempted(flags & 4);
        EXPECT_EQ(card->mayBeOnBackend(), flags != 0) << flags;
    }
}

TEST(ClipCard, RecencyDateIsTheLaterOfUseAndCreation)
{
    auto card = textCard();
    const QDateTime created = card->createdAt();
    EXPECT_EQ(card->recencyDate(), created);
    // A use dated one millisecond before creation must not pull the recency date back.
    card->setLastUsedAt(created.addMSecs(-1));
    EXPECT_EQ(card->recencyDate(), created);
    card->setLastUsedAt(created);
    EXPECT_EQ(card->recencyDate(), created);
    card->setLastUsedAt(created.addSecs(5));
    EXPECT_EQ(card->recencyDate(), created.addSecs(5));
}

TEST(ClipCard, RepresentationsRoundTripAndEmptyIsAbsent)
{
    auto card = textCard();
    const QList<ClipRepresentation> one{{QStringLiteral("text/html"), QStringLiteral("public.html"),
                                         QByteArray("<b>x</b>"), false}};
    card->setRepresentations(one);
    EXPECT_EQ(card->representations(), one);
    ASSERT_TRUE(card->representationsData());

    // An empty list is stored as no data at all, not as an encoded empty list.
    card->setRepresentations({});
    EXPECT_EQ(card->representationsData(), std::nullopt);
    // Data that cannot be parsed reads as an empty list, so a damaged value does not stop the card
    // from being used.
    card->setRepresentationsData(QByteArray("not json"));
    EXPECT_TRUE(card->representations().isEmpty());
}

TEST(ClipCard, RefreshPreviewWritesOnlyWhenItDiffers)
{
    auto context = memoryContext();
    auto card = textCard(QStringLiteral("first"));
    context->insert(card);
    // Saved first, so that hasChanges below speaks only of writes made after this point.
    ASSERT_TRUE(context->save().ok());

    QList<int> writes;
    card->addObserver([&](int property) { writes.append(property); });
    card->setContent(QStringLiteral("second"));
    card->refreshPreview();
    EXPECT_EQ(card->previewText(), ClipPreview::text(QStringLiteral("second"), ClipType::text));
    ASSERT_TRUE(context->save().ok());

    // Preview and content agree by now, so a second refresh must neither notify the observer nor
    // leave the context with something to save.
    writes.clear();
    card->refreshPreview();
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_FALSE(context->hasChanges());

    card->setTitle(card->title()); // an equal value is still a write
    EXPECT_EQ(writes, QList<int>{CardKey::title.index});
}

TEST(ClipCard, CardsComeBackFromTheStoreAsClipCards)
{
    auto context = memoryContext();
    auto folder = Folder::make(QStringLiteral("f"), 0);
    auto card = ClipCard::make({}, QStringLiteral("x"), ClipType::text, folder);
    // Only the card is inserted; its folder reaches the store through the link, as the fetch below
    // shows.
    context->insert(card);
    ASSERT_TRUE(context->save().ok());

    ModelContext other(context->container());
    auto cards = other.fetch(FetchDescriptor<ClipCard>{});
    ASSERT_TRUE(cards.ok());
    ASSERT_EQ(cards->size(), 1);
    auto fetched = cards->first();
    // Each context keeps its own object for a record, so the two cards share an id but not a
    // pointer.
    EXPECT_NE(fetched, card);
    ASSERT_TRUE(fetched->folder());
    EXPECT_EQ(fetched->folder()->id(), folder->id());
    // The folder's list must lead back to the very object that was fetched, not to a second copy
    // of the card.
    EXPECT_EQ(fetched->folder()->cards().value(0), fetched);
}
