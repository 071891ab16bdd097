/*
 * Runs the clip and folder queries against an in-memory store that each test fills for itself. A
 * test inserts cards or folders, edits them, calls save() and only then queries, since the queries
 * are expected to answer from saved data. Listings are compared as lists of shared pointers, so a
 * match means the very objects that the test inserted, in the same order. Query results are
 * checked for success before they are dereferenced, which keeps a failed query apart from an empty
 * answer.
 */
#include "ClipQueries.h"
#include "ClipPreview.h"
#include "Folder.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::memoryContext;

namespace {

// A fixed instant in whole seconds; tests order cards by offsets from it, so no expectation
// depends on the clock.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

struct Library {
    std::unique_ptr<ModelContext> context = memoryContext();
    std::shared_ptr<Folder> folder = Folder::make(QStringLiteral("F"), 0);

    // The card is inserted but not saved, so a caller can go on editing it before its own save().
    // Both times are set to the given instant, because tests that order by time need them under
    // control.
    std::shared_ptr<ClipCard> add(const QString& content, ClipType type = ClipType::text,
                                  const QDateTime& created = t0)
    {
        auto card = ClipCard::make({}, content, type, folder);
        card->setCreatedAt(created);
        card->setUpdatedAt(created);
        context->insert(card);
        return card;
    }
    // Pads n with zeros to eight decimal digits, so uuid(1) is
    // 00000001-0000-0000-0000-000000000000 and a smaller n gives an id that sorts first.
    QUuid uuid(int n) const
    {
        return QUuid(
            QStringLiteral("%1-0000-0000-0000-000000000000").arg(n, 8, 10, QLatin1Char('0')));
    }

    // A failed query is recorded as a test failure and yields an empty list, so a test that
    // expects an empty list cannot pass because of an error.
    QList<std::shared_ptr<ClipCard>> cards(const QUuid& folderID, int limit,
                                           const QHash<QUuid, QDateTime>& pending = {})
    {
        auto listed = ClipQueries::cards(*context, folderID, limit, pending);
        EXPECT_TRUE(listed);
        return listed ? *listed : QList<std::shared_ptr<ClipCard>>{};
    }
};

} // namespace

TEST(ClipQueries, OnlyLiveCardsWithSomethingToShowAreListed)
{
    // The type is the raw stored string rather than a ClipType, which lets a row hold a value the
    // enum does not know.
    struct Case {
        const char* name;
        QString content;
        QString preview;
        QString type;
        bool blob;
        bool deleted;
        bool listed;
    };
    // Without body and preview, a text card is listed only if it has a blob id, while image and
    // other cards are listed regardless. An unknown type with nothing to show stays hidden, and
    // deletion hides even a card with content.
    const QList<Case> cases = {
        {"text with body", QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("text"), false,
         false, true},
        {"preview only", {}, QStringLiteral("p"), QStringLiteral("text"), false, false, true},
        {"body only", QStringLiteral("a"), {}, QStringLiteral("text"), false, false, true},
        {"empty text", {}, {}, QStringLiteral("text"), false, false, false},
        {"empty text awaiting blob", {}, {}, QStringLiteral("text"), true, false, true},
        {"empty image", {}, {}, QStringLiteral("image"), false, false, true},
        {"empty other", {}, {}, QStringLiteral("other"), false, false, true},
        {"empty unknown type", {}, {}, QStringLiteral("weird"), false, false, false},
        {"soft-deleted", QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("text"), false,
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Library lib;
        auto card = lib.add(c.content);
        card->setPreviewText(c.preview);
        card->setTypeRawValue(c.type);
        if (c.blob)
            card->setBlobID(QStringLiteral("b"));
        if (c.deleted)
            card->setDeletedAt(t0);
        // Every row gets a last use, so a hidden card must also stay out of recents when it counts
        // as recently used.
        card->setLastUsedAt(t0);
        ASSERT_TRUE(lib.context->save());

        const auto expected =
            c.listed ? QList<std::shared_ptr<ClipCard>>{card} : QList<std::shared_ptr<ClipCard>>{};
        EXPECT_EQ(lib.cards(lib.folder->id(), 10), expected);
        EXPECT_EQ(lib.cards(smartFolderId(SmartFolder::recents), 10), expected);
        auto one = ClipQueries::card(*lib.context, card->id());
        ASSERT_TRUE(one);
        // A hidden card is a successful lookup that holds null, not an error.
        EXPECT_EQ(*one, c.listed ? card : nullptr);
        auto any = ClipQueries::hasCards(*lib.context);
        ASSERT_TRUE(any);
        EXPECT_EQ(*any, c.listed);
    }
}

TEST(ClipQueries, FolderListingIsCappedAndInFolderOrder)
{
    Library lib;
    QList<std::shared_ptr<ClipCard>> all;
    for (int i = 0; i < 60; ++i) {
        auto card = lib.add(QString::number(i));
        // Keys fall as i rises: card 0 gets 500 and card 59 gets 441. Padding to 18 digits makes
        // text order agree with number order, so the last card added comes first, which is the
        // order prepend builds in all.
        card->setSortKey(QStringLiteral("%1").arg(500 - i, 18, 10, QLatin1Char('0')));
        all.prepend(card);
    }
    lib.add(QStringLiteral("elsewhere"))->setFolder(Folder::make(QStringLiteral("G"), 1));
    ASSERT_TRUE(lib.context->save());

    EXPECT_TRUE(lib.cards(lib.folder->id(), 0).isEmpty());
    EXPECT_TRUE(lib.cards(lib.folder->id(), -3).isEmpty());
    EXPECT_EQ(lib.cards(lib.folder->id(), 3), all.mid(0, 3));
    // A limit of 500 is cut to 50, leaving cards 59 down to 10.
    EXPECT_EQ(lib.cards(lib.folder->id(), 500), all.mid(0, 50));
    EXPECT_TRUE(lib.cards(QUuid::createUuid(), 10).isEmpty());
}

TEST(ClipQueries, ImagesNewestFirstThenById)
{
    Library lib;
    auto older = lib.add({}, ClipType::image, t0);
    auto tieB = lib.add({}, ClipType::image, t0.addSecs(5));
    auto tieA = lib.add({}, ClipType::image, t0.addSecs(5));
    // The tied images were inserted with tieB first, so only the id can put tieA ahead.
    tieA->setId(lib.uuid(1));
    tieB->setId(lib.uuid(2));
    // This text card and the deleted image below are newer than every expected image and would
    // head the list if either were let in.
    lib.add(QStringLiteral("text"), ClipType::text, t0.addSecs(9));
    lib.add({}, ClipType::image, t0.addSecs(9))->setDeletedAt(t0);
    ASSERT_TRUE(lib.context->save());

    EXPECT_EQ(lib.cards(smartFolderId(SmartFolder::images), 10),
              (QList<std::shared_ptr<ClipCard>>{tieA, tieB, older}));
}

TEST(ClipQueries, RecentsWeighPendingUses)
{
    Library lib;
    // 60 cards, newest created last; the oldest one was used recently and is also
    // among the last used, the second oldest only has a pending use.
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 0; i < 60; ++i)
        cards.append(lib.add(QString::number(i), ClipType::text, t0.addSecs(i)));
    cards[0]->setLastUsedAt(t0.addSecs(1000));
    auto deleted = lib.add(QStringLiteral("gone"), ClipType::text, t0);
    deleted->setDeletedAt(t0);
    ASSERT_TRUE(lib.context->save());

    // A pending use counts only when it is later than what the card already has: cards[2] was
    // created at t0+2, so t0-5 does not lift it. The deleted card has the latest use of all and
    // still must not take one of the five places.
    QHash<QUuid, QDateTime> pending = {{cards[1]->id(), t0.addSecs(2000)},
                                       {deleted->id(), t0.addSecs(3000)},
                                       {cards[2]->id(), t0.addSecs(-5)}};
    const auto listed = lib.cards(smartFolderId(SmartFolder::recents), 5, pending);
    EXPECT_EQ(listed, (QList<std::shared_ptr<ClipCard>>{cards[1], cards[0], cards[59], cards[58],
                                                        cards[57]}));

    // Many pending uses: the latest ones are looked up first and they fill the list.
    QHash<QUuid, QDateTime> many;
    for (int i = 0; i < 60; ++i)
        many.insert(cards[i]->id(), t0.addSecs(5000 + i));
    // Ids without a card carry later times than all real ones, yet must not use up places: the
    // list still holds 50 cards, from cards[59] down to cards[10].
    for (int i = 0; i < 60; ++i)
        many.insert(QUuid::createUuid(), t0.addSecs(9000 + i));
    const auto full = lib.cards(smartFolderId(SmartFolder::recents), 500, many);
    ASSERT_EQ(full.size(), 50);
    EXPECT_EQ(full.first(), cards[59]);
    EXPECT_EQ(full.last(), cards[10]);
}

TEST(ClipQueries, FoldersLiveInDisplayOrder)
{
    auto context = memoryContext();
    auto b = Folder::make(QStringLiteral("B"), 1);
    auto a = Folder::make(QStringLiteral("A"), 1);
    auto first = Folder::make(QStringLiteral("Z"), 0);
    auto gone = Folder::make(QStringLiteral("G"), 0);
    // Both folders have position 1, so the lower id goes first although b is inserted first. Z
    // precedes them by its position 0, whatever its name.
    a->setId(QUuid(QStringLiteral("10000000-0000-0000-0000-000000000000")));
    b->setId(QUuid(QStringLiteral("20000000-0000-0000-0000-000000000000")));
    gone->setDeletedAt(t0);
    for (const auto& f : {b, a, first, gone})
        context->insert(f);
    ASSERT_TRUE(context->save());

    auto folders = ClipQueries::folders(*context);
    ASSERT_TRUE(folders);
    EXPECT_EQ(*folders, (QList<FolderSummary>{{first->id(), QStringLiteral("Z")},
                                              {a->id(), QStringLiteral("A")},
                                              {b->id(), QStringLiteral("B")}}));
    EXPECT_EQ(folders->first().smartFolder(), std::nullopt);

    const FolderSummary recents(SmartFolder::recents);
    EXPECT_EQ(recents.storedName, QString());
    EXPECT_EQ(recents.smartFolder(), SmartFolder::recents);
    EXPECT_NE(FolderSummary(a->id(), QStringLiteral("A")),
              FolderSummary(a->id(), QStringLiteral("a")));
}

TEST(ClipQueries, LegacyPreviewsFromBodies)
{
    Library lib;
    // Clears the preview after creation, leaving a card whose preview has to be derived from its
    // body.
    const auto bare = [&](const QString& content, ClipType type) {
        auto card = lib.add(content, type);
        card->setPreviewText(QString());
        return card;
    };
    auto text = bare(QStringLiteral("  hello there"), ClipType::text);
    auto empty = bare(QString(), ClipType::text);
    auto hasPreview = lib.add(QStringLiteral("shown"));
    auto image = bare(QStringLiteral("x"), ClipType::image);
    auto awaiting = bare(QString(), ClipType::text);
    // With a blob id and no body there is nothing to derive from yet, so this card gets no entry,
    // whereas the plain empty one gets an empty string.
    awaiting->setBlobID(QStringLiteral("b"));
    auto arrived = bare(QStringLiteral("arrived"), ClipType::link);
    arrived->setBlobID(QStringLiteral("c"));
    ASSERT_TRUE(lib.context->save());
    // Created after the save, so the store does not have it and the result must omit it.
    auto unsaved = bare(QStringLiteral("not stored"), ClipType::text);

    auto previews = ClipQueries::legacyPreviews(
        {text, empty, hasPreview, image, awaiting, arrived, unsaved}, *lib.context);
    ASSERT_TRUE(previews);
    EXPECT_EQ(*previews,
              (QHash<QUuid, QString>{
                  {text->id(), ClipPreview::text(text->content(), ClipType::text)},
                  {empty->id(), QString()},
                  {arrived->id(), ClipPreview::text(QStringLiteral("arrived"), ClipType::link)}}));

    QList<std::shared_ptr<ClipCard>> many;
    for (int i = 0; i < 60; ++i)
        many.append(bare(QString::number(i), ClipType::text));
    ASSERT_TRUE(lib.context->save());
    auto capped = ClipQueries::legacyPreviews(many, *lib.context);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size(), 50);
    // The cap of 50 follows the order of the list passed in: index 49 is the last one served.
    EXPECT_TRUE(capped->contains(many[49]->id()));
    EXPECT_FALSE(capped->contains(many[50]->id()));

    auto none = ClipQueries::legacyPreviews({}, *lib.context);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}
