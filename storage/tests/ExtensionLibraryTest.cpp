/*
 * Checks the read-only view of the library that extensions use: folder lists, the chosen folder
 * with its cards, and what a card inserts as text. The fixture writes through its own
 * ModelContext, and ExtensionLibrary reads the same app group store, so a change counts only after
 * save. Shared defaults for the hidden smart folders and the app's folder steer the results and
 * are reset for each test. The later tests need no store and check the value types alone, namely
 * how a clip is reduced from a card, compared and hashed.
 */
#include "ExtensionLibrary.h"

#include "AppGroup.h"
#include "ClipStore.h"
#include "DefaultsSuite.h"
#include "ExtensionPreferences.h"
#include "Folder.h"
#include "SmartFolderVisibility.h"
#include "HelperThread.h"
#include "TestSupport.h"
#include "UsageLedger.h"
#include "UuidText.h"
#include "support/ContainerFixtures.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// One fixed time for all cards, so dates cannot decide an order unless a test moves one on
// purpose.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
// Hides both smart folders, so that "the first folder" in a fallback test means a real one and an
// empty library really has nothing to select.
const QString allSmartFoldersHidden = QStringLiteral("recents,images");

// A store of the app group in a container of its own, with the shared preferences the view
// reads put back to their defaults.
class ExtensionLibraryTest : public ::testing::Test {
protected:
    // The container member is already set up when this body runs, so the defaults and the store
    // touched here belong to it.
    ExtensionLibraryTest()
    {
        AppGroup::defaults().remove(ExtensionPreferences::appFolderKey);
        AppGroup::defaults().remove(SmartFolderVisibility::storageKey);
        // Making the container also creates the store that the static ExtensionLibrary calls open
        // later. The context stays open so tests can change objects and save again.
        context = std::make_unique<ModelContext>(
            ClipStore::makeContainer(ClipStore::configuration(AppGroup::identifier)).value());
    }

    // The folder is only inserted here. Until save is called, ExtensionLibrary cannot see it.
    std::shared_ptr<Folder> folder(const QString& name, qint64 sortOrder)
    {
        auto made = Folder::make(name, sortOrder);
        context->insert(made);
        return made;
    }
    // Both dates are set to t0 so that cards tie on time. An empty key leaves the sort key that
    // ClipCard::make gave, while a given key fixes the card's place in the folder.
    std::shared_ptr<ClipCard> card(const std::shared_ptr<Folder>& in, const QString& content,
                                   ClipType type = ClipType::text, const QString& key = {})
    {
        auto made = ClipCard::make(QStringLiteral("title"), content, type, in);
        made->setCreatedAt(t0);
        made->setUpdatedAt(t0);
        if (!key.isEmpty())
            made->setSortKey(key);
        context->insert(made);
        return made;
    }
    void save() { ASSERT_TRUE(context->save().ok()); }

    // Replaces the whole setting, so folders that are hidden by default but not named in raw
    // become visible.
    static void hideSmartFolders(const QString& raw)
    {
        AppGroup::defaults().setString(SmartFolderVisibility::storageKey, raw);
    }
    // A failed load is recorded and then stands in as empty data, so the test goes on to its own
    // checks instead of reading a result that is not there.
    static ExtensionLibraryData load(const std::optional<QUuid>& folderID,
                                     const std::optional<QUuid>& fallback = std::nullopt,
                                     int limit = 10)
    {
        auto loaded = ExtensionLibrary::load(folderID, fallback, limit);
        EXPECT_TRUE(loaded.ok());
        return loaded ? *loaded : ExtensionLibraryData();
    }

    // Declared before context, so it is destroyed after it: the store is closed before its
    // container goes away.
    pinora::testing::FreshContainer container;
    std::unique_ptr<ModelContext> context;
};

// Reduces a result to its IDs in their given order, so one comparison checks content, order and
// the absence of extras.
QList<QUuid> ids(const QList<FolderSummary>& folders)
{
    QList<QUuid> out;
    for (const auto& folder : folders)
        out.append(folder.id);
    return out;
}

QList<QUuid> ids(const QList<ExtensionClip>& clips)
{
    QList<QUuid> out;
    for (const auto& clip : clips)
        out.append(clip.id);
    return out;
}

} // namespace

// B is inserted before A but has the higher sort order, so the expected A, B shows sorting by
// order and not by insertion. Gone would come first with order 0 if deleted folders were not left
// out.
TEST_F(ExtensionLibraryTest, FolderListPutsVisibleSmartFoldersBeforeLiveFolders)
{
    const auto second = folder(QStringLiteral("B"), 2);
    const auto first = folder(QStringLiteral("A"), 1);
    folder(QStringLiteral("Gone"), 0)->setDeletedAt(t0);
    save();

    auto real = ExtensionLibrary::folders(false);
    ASSERT_TRUE(real.ok());
    EXPECT_EQ(*real, (QList<FolderSummary>{{first->id(), QStringLiteral("A")},
                                           {second->id(), QStringLiteral("B")}}));

    // By default images are hidden.
    auto withSmart = ExtensionLibrary::folders(true);
    // With the setting absent, recents shows and images does not. Once the setting is stored below
    // with nothing hidden, both come, recents first and ahead of the real folders.
    ASSERT_TRUE(withSmart.ok());
    EXPECT_EQ(ids(*withSmart),
              (QList<QUuid>{smartFolderId(SmartFolder::recents), first->id(), second->id()}));
    // A smart folder carries no stored name, unlike A and B above.
    EXPECT_TRUE(withSmart->first().storedName.isEmpty());

    hideSmartFolders(QString());
    EXPECT_EQ(ids(ExtensionLibrary::folders(true).value()),
              (QList<QUuid>{smartFolderId(SmartFolder::recents), smartFolderId(SmartFolder::images),
                            first->id(), second->id()}));
}

// The order tried is the asked folder, the fallback, the app's folder and then the first live one.
// An ID that is deleted or unknown is passed over at each step. In the second row D is asked for
// but deleted, so C is chosen although the app's folder is B.
TEST_F(ExtensionLibraryTest, LoadFallsBackFromAMissingFolderInOrder)
{
    hideSmartFolders(allSmartFoldersHidden);
    const auto a = folder(QStringLiteral("A"), 0);
    const auto b = folder(QStringLiteral("B"), 1);
    const auto c = folder(QStringLiteral("C"), 2);
    // This ID exists in the store but is marked deleted, while unknown was never stored. Both must
    // be treated as missing.
    const auto deleted = folder(QStringLiteral("D"), 3);
    deleted->setDeletedAt(t0);
    save();
    const QUuid unknown = QUuid::createUuid();

    struct Case {
        const char* name;
        std::optional<QUuid> folderID;
        std::optional<QUuid> fallback;
        std::optional<QUuid> appFolder;
        QUuid chosen;
    };
    const QList<Case> cases = {
        {"the asked folder", b->id(), c->id(), a->id(), b->id()},
        {"deleted folder, fallback", deleted->id(), c->id(), b->id(), c->id()},
        {"unknown folders, app folder", unknown, unknown, b->id(), b->id()},
        {"nothing given, app folder", std::nullopt, std::nullopt, c->id(), c->id()},
        {"nothing matches, first folder", deleted->id(), std::nullopt, unknown, a->id()},
        {"no app folder, first folder", std::nullopt, std::nullopt, std::nullopt, a->id()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets or removes the key, because the previous row's value would otherwise stay.
        // The last row needs this most: it follows one that stored an unknown folder.
        if (c.appFolder)
            AppGroup::defaults().setString(ExtensionPreferences::appFolderKey,
                                           uuidText(*c.appFolder));
        else
            AppGroup::defaults().remove(ExtensionPreferences::appFolderKey);
        const ExtensionLibraryData data = load(c.folderID, c.fallback);
        EXPECT_EQ(data.selectedFolderID, c.chosen);
        // The selected ID must also be found in the returned folder list, or a caller would have a
        // selection it cannot name.
        ASSERT_TRUE(data.currentFolder().has_value());
        EXPECT_EQ(data.currentFolder()->id, c.chosen);
    }
}

// With recents visible there would be something to select, so both smart folders are hidden.
// Having nothing to show counts as success with empty data, and a deleted card does not make the
// library count as having cards.
TEST_F(ExtensionLibraryTest, NoFolderToShowIsAnEmptyResultEvenWithDeletedCards)
{
    hideSmartFolders(allSmartFoldersHidden);
    const auto gone = folder(QStringLiteral("Gone"), 0);
    gone->setDeletedAt(t0);
    card(gone, QStringLiteral("deleted"))->setDeletedAt(t0);
    save();

    const ExtensionLibraryData data = load(gone->id());
    EXPECT_TRUE(data.folders.isEmpty());
    EXPECT_EQ(data.selectedFolderID, std::nullopt);
    EXPECT_TRUE(data.cards.isEmpty());
    EXPECT_FALSE(data.hasCards);
    EXPECT_EQ(data.currentFolder(), std::nullopt);
}

// Separates an empty folder from an empty library: cards describes the selected folder alone,
// while hasCards looks across all of them.
TEST_F(ExtensionLibraryTest, EmptyFolderStillTellsThatTheLibraryHasCards)
{
    const auto full = folder(QStringLiteral("Full"), 0);
    const auto empty = folder(QStringLiteral("Empty"), 1);
    card(full, QStringLiteral("hello"));
    save();

    const ExtensionLibraryData data = load(empty->id());
    EXPECT_EQ(data.selectedFolderID, empty->id());
    EXPECT_TRUE(data.cards.isEmpty());
    EXPECT_TRUE(data.hasCards);

    // The folder and its cards are both marked deleted, so no live card remains anywhere. The same
    // empty folder is then loaded again and only hasCards changes.
    full->setDeletedAt(t0);
    for (const auto& held : full->cards())
        held->setDeletedAt(t0);
    save();
    EXPECT_FALSE(load(empty->id()).hasCards);
}

// The five sort keys have equal length and rise by 1,000,000,000 each, so comparing them as text
// or as numbers gives the same order. All dates are equal and cannot hide a sorting mistake.
TEST_F(ExtensionLibraryTest, CardsComeReducedInFolderOrder)
{
    const auto home = folder(QStringLiteral("Home"), 0);
    // At 300 characters the text is longer than the preview limit, so the clip must hold a cut
    // version of it.
    const QString longText = QString(300, QLatin1Char('x'));
    const auto text = card(home, longText, ClipType::text, QStringLiteral("100000000000000000"));
    const auto image = card(home, {}, ClipType::image, QStringLiteral("100000001000000000"));
    const auto waiting = card(home, {}, ClipType::text, QStringLiteral("100000002000000000"));
    // A blob ID with neither body nor preview describes a card whose content has not arrived yet.
    // Compare the image above, which is empty as well but does not count as waiting.
    waiting->setBlobID(QStringLiteral("blob"));
    // Stored before previews were kept: the view computes one from the body.
    const auto legacy = card(home, QStringLiteral("legacy body"), ClipType::text,
                             QStringLiteral("100000003000000000"));
    legacy->setPreviewText(QString());
    const auto unknown =
        card(home, QStringLiteral("??"), ClipType::text, QStringLiteral("100000004000000000"));
    unknown->setTypeRawValue(QStringLiteral("hologram"));
    save();

    const ExtensionLibraryData data = load(home->id());
    ASSERT_EQ(ids(data.cards),
              (QList<QUuid>{text->id(), image->id(), waiting->id(), legacy->id(), unknown->id()}));
    EXPECT_EQ(data.cards[0].previewText, QString(ExtensionClip::previewLimit, QLatin1Char('x')));
    EXPECT_FALSE(data.cards[0].isAwaitingContent);
    EXPECT_EQ(data.cards[1].type, ClipType::image);
    EXPECT_TRUE(data.cards[1].previewText.isEmpty());
    EXPECT_TRUE(data.cards[2].isAwaitingContent);
    EXPECT_TRUE(data.cards[2].previewText.isEmpty());
    EXPECT_EQ(data.cards[3].previewText, QStringLiteral("legacy body"));
    EXPECT_EQ(data.cards[4].type, ClipType::other);
    EXPECT_TRUE(data.cards[4].previewText.isEmpty());
    EXPECT_TRUE(data.hasCards);
}

// The newer card leads by 60 seconds until the older one is used. No context save follows the
// recorded use, so the changed order can only come from the view reading the ledger along with the
// store.
TEST_F(ExtensionLibraryTest, RecentsWeighInUsesStillInTheLedger)
{
    const auto home = folder(QStringLiteral("Home"), 0);
    const auto older = card(home, QStringLiteral("older"));
    const auto newer = card(home, QStringLiteral("newer"));
    newer->setCreatedAt(t0.addSecs(60));
    save();
    const QUuid recents = smartFolderId(SmartFolder::recents);
    EXPECT_EQ(ids(load(recents).cards), (QList<QUuid>{newer->id(), older->id()}));

    ASSERT_TRUE(UsageLedger::record(older->id()));
    EXPECT_EQ(ids(load(recents).cards), (QList<QUuid>{older->id(), newer->id()}));
}

// Separates three answers about text from having no answer. A live text card gives its text,
// markup without words gives noText, and a body still to come gives awaitingContent, while images
// and cards that are deleted or unknown give nullopt.
TEST_F(ExtensionLibraryTest, InsertionFollowsTheStoredCard)
{
    const auto home = folder(QStringLiteral("Home"), 0);
    const auto text = card(home, QStringLiteral("hello"));
    // The tags must be stripped, so this inserts "bold". The next card holds only a line break and
    // leaves no text at all.
    const auto rich = card(home, QStringLiteral("<p><b>bold</b></p>"), ClipType::richText);
    const auto blank = card(home, QStringLiteral("<br>"), ClipType::richText);
    const auto waiting = card(home, {}, ClipType::link);
    waiting->setBlobID(QStringLiteral("blob"));
    const auto image = card(home, {}, ClipType::image);
    const auto deleted = card(home, QStringLiteral("gone"));
    deleted->setDeletedAt(t0);
    save();

    struct Case {
        const char* name;
        QUuid id;
        std::optional<ExtensionInsertion> expected;
    };
    const QList<Case> cases = {
        {"text", text->id(), ExtensionInsertion::insertText(QStringLiteral("hello"))},
        {"rich text as plain text", rich->id(),
         ExtensionInsertion::insertText(QStringLiteral("bold"))},
        {"rich text without text", blank->id(), ExtensionInsertion::noText()},
        {"content still to arrive", waiting->id(), ExtensionInsertion::awaitingContent()},
        {"image", image->id(), std::nullopt},
        {"deleted card", deleted->id(), std::nullopt},
        {"no such card", QUuid::createUuid(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto insertion = ExtensionLibrary::insertion(c.id);
        // A card that cannot be inserted is still a successful lookup. An error is kept for a
        // store that cannot be read, as the next test shows.
        ASSERT_TRUE(insertion.ok());
        EXPECT_EQ(*insertion, c.expected);
    }
}

// A missing store must be reported as an error. Returning empty data would look just like a
// library without cards.
TEST_F(ExtensionLibraryTest, WithoutAStoreEveryCallFails)
{
    // Closes the test's own context before the files under it are deleted.
    context.reset();
    // This fixture holds no AllowWaits as the writer's does, so the deletion is handed to a helper
    // thread and its status is brought back for the check.
    ASSERT_TRUE(pinora::testing::onHelperThread([] {
                    return ClipStore::deleteStoreFiles(ClipStore::configuration(AppGroup::identifier));
                }).ok());
    EXPECT_FALSE(ExtensionLibrary::folders(true).ok());
    EXPECT_FALSE(ExtensionLibrary::load(std::nullopt, std::nullopt, 10).ok());
    EXPECT_FALSE(ExtensionLibrary::insertion(QUuid::createUuid()).ok());
}

// Lists the rules for reducing a card. A stored preview that is given replaces the card's own,
// even when it is empty. A clip is waiting if its type shows text, it has a blob and the preview
// in use is empty. Images and other data show no preview and do not wait.
TEST(ExtensionClip, BuiltFromACardByStoredType)
{
    struct Case {
        const char* name;
        QString rawType;
        QString preview;
        bool blob;
        // Here nullopt means that no preview was handed in, so the card's own is used. An empty
        // string counts as given and hides the card's "preview".
        std::optional<QString> storedPreview;
        ClipType type;
        QString previewText;
        bool awaiting;
    };
    const QString p = QStringLiteral("preview");
    const QList<Case> cases = {
        {"text", QStringLiteral("text"), p, false, std::nullopt, ClipType::text, p, false},
        {"given preview wins", QStringLiteral("link"), p, false, QStringLiteral("given"),
         ClipType::link, QStringLiteral("given"), false},
        {"blob and no preview",
         QStringLiteral("color"),
         {},
         true,
         std::nullopt,
         ClipType::color,
         {},
         true},
        {"blob but a preview", QStringLiteral("richText"), p, true, std::nullopt,
         ClipType::richText, p, false},
        {"blob, given preview empty",
         QStringLiteral("text"),
         p,
         true,
         QString(),
         ClipType::text,
         {},
         true},
        {"image", QStringLiteral("image"), p, true, std::nullopt, ClipType::image, {}, false},
        {"other", QStringLiteral("other"), p, false, std::nullopt, ClipType::other, {}, false},
        {"unknown", QStringLiteral("Text"), p, true, std::nullopt, ClipType::other, {}, false},
        {"whitespace trimmed", QStringLiteral("text"), QStringLiteral("  hi  "), false,
         std::nullopt, ClipType::text, QStringLiteral("hi"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The content is left empty, so a preview cannot be computed from the body and must come
        // from one of the two sources under test.
        auto card = ClipCard::make(QStringLiteral("T"), {}, ClipType::text, nullptr);
        // Raw values are matched exactly: "Text" with a capital letter is an unknown type and
        // becomes other.
        card->setTypeRawValue(c.rawType);
        card->setPreviewText(c.preview);
        card->setCanonicalUTI(QStringLiteral("public.data"));
        if (c.blob)
            card->setBlobID(QStringLiteral("b"));
        const ExtensionClip clip(*card, c.storedPreview);
        EXPECT_EQ(clip, ExtensionClip(card->id(), QStringLiteral("T"), c.previewText, c.type,
                                      QStringLiteral("public.data"), c.awaiting));
    }
}

// The limit counts characters as a reader sees them, not QChar units. Each emoji takes two units
// and four UTF-8 bytes, so 600 of them are 1200 units and 2400 bytes. Cutting by units would keep
// half as many or split one.
TEST(ExtensionClip, PreviewIsCutToItsCharacterAndByteBudget)
{
    auto card = ClipCard::make({}, {}, ClipType::text, nullptr);
    // Four UTF-8 bytes a character: 600 of them would pass the character limit's bytes.
    card->setPreviewText(QString::fromUtf8("😀").repeated(600));
    const ExtensionClip clip(*card, std::nullopt);
    EXPECT_EQ(clip.previewText, QString::fromUtf8("😀").repeated(ExtensionClip::previewLimit));

    // Each accented letter is an e followed by a combining mark: two code points, two units and
    // three bytes. The 130 letters are 260 units, and a cut must not part a letter from its
    // accent.
    const QString accents = QString::fromUtf8("e\u0301").repeated(130);
    card->setPreviewText(accents);
    EXPECT_EQ(ExtensionClip(*card, std::nullopt).previewText,
              QString::fromUtf8("e\u0301").repeated(ExtensionClip::previewLimit));
}

TEST(ExtensionClip, OnlyImagesAndOtherDataGoThroughThePasteboard)
{
    // Walks through all clip types, so a type added later is checked against this rule too and
    // must be treated as text or added here.
    for (ClipType type : allClipTypes()) {
        const ExtensionClip clip({}, {}, {}, type, {}, false);
        EXPECT_EQ(clip.copiesToPasteboard(), type == ClipType::image || type == ClipType::other)
            << rawValue(type).toStdString();
    }
}

// Each variant starts as a copy of base and changes one of the six fields. If equality skipped a
// field, the matching variant would equal base.
TEST(ExtensionClip, EqualityAndHashCoverEveryField)
{
    const ExtensionClip base(QUuid::createUuid(), QStringLiteral("t"), QStringLiteral("p"),
                             ClipType::text, QStringLiteral("u"), false);
    QList<ExtensionClip> variants(6, base);
    variants[0].id = QUuid::createUuid();
    variants[1].title = QStringLiteral("t2");
    variants[2].previewText = QStringLiteral("p2");
    variants[3].type = ClipType::link;
    variants[4].canonicalUTI = QStringLiteral("u2");
    variants[5].isAwaitingContent = true;
    QSet<ExtensionClip> all = {base};
    for (const ExtensionClip& variant : variants) {
        EXPECT_NE(variant, base);
        all.insert(variant);
    }
    // The base and its six variants are seven distinct values, so the set must not merge any of
    // them.
    EXPECT_EQ(all.size(), 7);
    // Equal values must give equal hashes, or a QSet could miss a clip it already holds.
    EXPECT_EQ(qHash(ExtensionClip(base)), qHash(base));
}

TEST(ExtensionLibraryData, HasCardsDefaultsToWhetherCardsAreListed)
{
    const ExtensionClip clip(QUuid::createUuid(), {}, {}, ClipType::text, {}, false);
    EXPECT_TRUE(ExtensionLibraryData({}, std::nullopt, {clip}).hasCards);
    EXPECT_FALSE(ExtensionLibraryData({}, std::nullopt, {}).hasCards);
    // An explicit value overrides the default. This is the case of an empty folder in a library
    // that does have cards.
    EXPECT_TRUE(ExtensionLibraryData({}, std::nullopt, {}, true).hasCards);

    const FolderSummary folder(QUuid::createUuid(), QStringLiteral("F"));
    EXPECT_EQ(ExtensionLibraryData({folder}, folder.id, {}).currentFolder(), folder);
    // A selected ID that is not among the folders gives no current folder rather than a wrong one.
    EXPECT_EQ(ExtensionLibraryData({folder}, QUuid::createUuid(), {}).currentFolder(),
              std::nullopt);
}
