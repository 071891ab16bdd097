#include "CardEdit.h"
#include "CardEditor.h"
#include "EditedCard.h"

#include "ClipCard.h"
#include "DiskStore.h"
#include "Folder.h"
#include "GuiThreadGuard.h"
#include "ModelContext.h"
#include "StoreLease.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "support/EventWaits.h"
#include "support/LeaseHolder.h"
#include "support/MemoryStore.h"

#include <QFile>
#include <QSignalSpy>

#include "MemoryLibrary.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

class CardEditTest : public ::testing::Test, public MemoryLibrary {};

TEST_F(CardEditTest, ContentChangeTable)
{
    auto card = addCard(" old text\n", ClipType::text);
    const EditedCard edited(*card);
    struct Case {
        QString text;
        std::optional<QString> change;
    };
    const QList<Case> cases = {
        {" old text\n", std::nullopt},
        // Only whitespace added around unchanged content.
        {"  old text\n\n", std::nullopt},
        {"\t old text\n ", std::nullopt},
        // Whitespace the old content had is gone: the trimmed text is saved.
        {"old text\n", QString("old text")},
        {" old text", QString("old text")},
        {" new text\n", QString("new text")},
        {"   ", QString()},
        // Whitespace added on the wrong side of what was there.
        {"\n old text\n", std::nullopt},
        {" \nold text\n", QString("old text")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edited.contentChange(c.text), c.change) << c.text.toStdString();

    for (ClipType titleOnly : {ClipType::richText, ClipType::image, ClipType::other}) {
        const EditedCard locked(*addCard("x", titleOnly));
        EXPECT_TRUE(locked.isTitleOnly());
        EXPECT_FALSE(locked.contentChange("changed").has_value());
    }
}

TEST_F(CardEditTest, ContentEditRetypesTheCardAndDropsItsRepresentations)
{
    auto card = addCard("plain", ClipType::text);
    card->setRepresentationsData(QByteArray("[]"));
    card->setBlobID(QStringLiteral("blob"));
    ASSERT_TRUE(context->save().ok());

    ASSERT_TRUE(
        CardEdit::save(card, card->id(), std::nullopt, QString("https://example.com"), *context));
    EXPECT_EQ(card->type(), ClipType::link);
    EXPECT_EQ(card->canonicalMime(), "text/uri-list");
    EXPECT_FALSE(card->representationsData().has_value());
    EXPECT_FALSE(card->blobID().has_value());

    ASSERT_TRUE(CardEdit::save(card, card->id(), QString("New "), QString("#2ACCFF"), *context));
    EXPECT_EQ(card->type(), ClipType::color);
    EXPECT_EQ(card->title(), "New ");
}

TEST_F(CardEditTest, ContentLimitIsInclusive)
{
    // The editor saves apart from the window; here the save of a card at the limit is
    // driven from the test's thread, writing its 25 MB on purpose.
    const GuiThreadGuard::AllowLongStatements savingApart;
    auto card = addCard("small", ClipType::text);
    const QString limit(26'214'400, u'a');
    const QString over(26'214'401, u'a');

    const Status refused = CardEdit::save(card, card->id(), std::nullopt, over, *context);
    ASSERT_FALSE(refused);
    EXPECT_EQ(CardEdit::failure(refused.error()), CardEdit::Failure::contentTooLarge);
    EXPECT_EQ(card->content(), "small");

    EXPECT_TRUE(CardEdit::save(card, card->id(), std::nullopt, limit, *context));
    EXPECT_EQ(card->content().size(), limit.size());
}

TEST_F(CardEditTest, DeletedCardIsRefusedAndNothingIsWritten)
{
    auto card = addCard("text", ClipType::text);
    card->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    const Status refused = CardEdit::save(card, card->id(), QString("t"), std::nullopt, *context);
    EXPECT_EQ(CardEdit::failure(refused.error()), CardEdit::Failure::cardDeleted);
    EXPECT_EQ(card->title(), "Title");
}

// Another process holds the store's "write" lease: the saves wait for it without holding
// up the thread, the editors showing that they save; the one still waiting when the lease
// is let go saves then, the one that gives up keeps what the user typed and says so.
TEST(CardEditBusyStore, EditorWaitsForTheStoreWithoutBlocking)
{
    DiskStore store;
    ASSERT_TRUE(store.context);
    ModelContext& context = *store.context;
    const auto inbox = store.inbox;
    auto card = ClipCard::make("Title", "old", ClipType::text, inbox);
    card->setFolderID(inbox->id());
    context.insert(card);
    ASSERT_TRUE(context.save().ok());
    const auto stored = [&] {
        QStringList out;
        for (const auto& c : store.storedCards())
            out << c->title() + ": " + c->content();
        return out;
    };

    CardEditor editor(context, inbox, card);
    QSignalSpy closed(&editor, &CardEditor::closeRequested);
    editor.prepare();
    // The body is read on the thread pool; the text editor shows once it is in.
    ASSERT_TRUE(waitUntil([&] { return editor.edited().has_value(); }));
    editor.setTitle("New title");
    editor.setContent("https://example.org");
    CardEditor fresh(context, inbox, nullptr);
    QSignalSpy freshClosed(&fresh, &CardEditor::closeRequested);
    fresh.setContent("typed while busy");

    {
        ShortUserWritePatience patience(std::chrono::milliseconds(300));
        ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
        fresh.save();
        EXPECT_TRUE(fresh.saving()) << "the save returned while the lease was held";
        ASSERT_TRUE(waitUntil([&] { return !fresh.saving(); }));
    }
    EXPECT_TRUE(fresh.saveFailed());
    EXPECT_EQ(freshClosed.count(), 0);
    EXPECT_EQ(fresh.content(), "typed while busy");
    EXPECT_EQ(stored(), QStringList{"Title: old"});

    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    editor.save();
    editor.save(); // a second press while the first waits saves nothing twice
    EXPECT_TRUE(editor.saving());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(card->title(), "Title");
    EXPECT_EQ(card->type(), ClipType::text);
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(stored(), QStringList{"Title: old"});

    holder.reset();
    ASSERT_TRUE(waitUntil([&] { return closed.count() > 0; }));
    EXPECT_FALSE(editor.saving());
    EXPECT_FALSE(editor.saveFailed());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(card->type(), ClipType::link);
    // A free store: the save runs apart from the window at once.
    fresh.save();
    ASSERT_TRUE(waitUntil([&] { return freshClosed.count() == 1; }));
    EXPECT_EQ(stored(), (QStringList{": typed while busy", "New title: https://example.org"}));
}

// The text editor gets a body up to its limit in UTF-8 bytes (not UTF-16 units) and with
// no longer run of characters without whitespace; a longer one is shown by its start.
// The editor of a card whose body the grid never loaded reads it from the store: a store
// that cannot be read is told as such, and only a card the store no longer holds is offered
// for discarding.
TEST(CardEditorOpening, AStoreThatCannotBeReadIsNoCardDeletedElsewhere)
{
    struct Case {
        const char* what;
        std::function<void(DiskStore&, const std::shared_ptr<ClipCard>&)> meanwhile;
        bool readFailed;
        bool deletedElsewhere;
    };
    const QList<Case> cases = {
        {"the store file was taken away",
         [](DiskStore& store, const std::shared_ptr<ClipCard>&) {
             ASSERT_TRUE(
                 QFile::rename(store.configuration.url, store.configuration.url + ".aside"));
         },
         true, false},
        {"the card left the store",
         [](DiskStore& store, const std::shared_ptr<ClipCard>& card) {
             store.context->remove(card);
             ASSERT_TRUE(store.context->save().ok());
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskStore store;
        ASSERT_TRUE(store.context);
        // The card as the grid lists it, without its body.
        ModelContext grid(store.context->container());
        std::shared_ptr<ClipCard> card;
        const auto listed = store.saveListed(grid, "Title", "the body", &card);
        ASSERT_TRUE(listed);
        c.meanwhile(store, card);

        CardEditor editor(grid, store.inbox, listed);
        editor.prepare();
        ASSERT_TRUE(
            waitUntil([&] { return editor.readFailed() || editor.cardDeletedElsewhere(); }));
        EXPECT_EQ(editor.readFailed(), c.readFailed);
        EXPECT_EQ(editor.cardDeletedElsewhere(), c.deletedElsewhere);
        EXPECT_FALSE(editor.edited().has_value());
        EXPECT_EQ(editor.title(), "Title");
    }
}

TEST(CardEditorLongText, TheEditorTakesABodyUpToItsLimitInBytesAndRun)
{
    const qsizetype limit = CardEditor::editableBytes;
    const qsizetype run = CardEditor::editableRun;
    // Words of one letter and a space: the longest run is one character.
    const QString words = QStringLiteral("a ").repeated(limit / 2);
    struct Case {
        const char* name;
        QString body;
        bool editsHere;
    };
    const Case cases[] = {
        {"at the limit", words, true},
        {"a byte over", words + QStringLiteral("a"), false},
        {"three-byte letters at the limit", QStringLiteral("\u20ac ").repeated(limit / 4), true},
        {"three-byte letters over it", QStringLiteral("\u20ac\u20ac ").repeated(limit / 7 + 1),
         false},
        {"four-byte letters at the limit",
         QStringLiteral("\U0001F600 ").repeated(limit / 5) + QString(limit % 5, QLatin1Char('a')),
         true},
        {"four-byte letters over it",
         QStringLiteral("\U0001F600 ").repeated(limit / 5) + QString(limit % 5 + 1, QLatin1Char('a')),
         false},
        {"the longest run", QString(run, QLatin1Char('x')), true},
        {"a run too long", QString(run + 1, QLatin1Char('x')), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardEditor::editsHere(c.body), c.editsHere) << c.name;

    // The start of a body not edited here, cut between characters.
    const QString preview = CardEditor::previewOf(QStringLiteral("\U0001F600").repeated(limit));
    EXPECT_LE(preview.toUtf8().size(), CardEditor::previewBytes);
    EXPECT_GT(preview.toUtf8().size(), CardEditor::previewBytes - 4);
    EXPECT_TRUE(QStringLiteral("\U0001F600").repeated(limit).startsWith(preview));
}

TEST_F(CardEditTest, EditorSaveRule)
{
    auto card = addCard("content", ClipType::text);
    CardEditor editor(*context, inbox, card);
    QSignalSpy closed(&editor, &CardEditor::closeRequested);
    editor.prepare();
    EXPECT_EQ(editor.title(), "Title");
    EXPECT_EQ(editor.content(), "content");

    editor.setContent(" \n");
    EXPECT_FALSE(editor.canSave());
    editor.setContent("content  ");
    EXPECT_TRUE(editor.canSave());
    const QDateTime updated = card->updatedAt();
    editor.save();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(card->updatedAt(), updated) << "an unchanged card is not written";

    CardEditor image(*context, inbox, addCard(QString(), ClipType::image));
    image.prepare();
    EXPECT_TRUE(image.canSave()) << "a title-only card can always be saved";

    CardEditor fresh(*context, inbox, nullptr);
    QSignalSpy freshClosed(&fresh, &CardEditor::closeRequested);
    EXPECT_FALSE(fresh.canSave());
    fresh.setTitle("  Mine ");
    fresh.setContent("\n  word \n");
    fresh.save();
    EXPECT_EQ(freshClosed.count(), 1);
    const auto front = cardsIn(inbox).first();
    EXPECT_EQ(front->content(), "word");
    EXPECT_EQ(front->title(), "  Mine ");
}

TEST_F(CardEditTest, DeletedElsewherePromptOffersSaveAsNewOnlyForEditableCards)
{
    auto work = addFolder("Work");
    auto link = addCard("https://a.example", ClipType::link, work);
    CardEditor editor(*context, inbox, link);
    editor.prepare();
    link->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());

    editor.setContent("https://b.example");
    editor.save();
    EXPECT_TRUE(editor.cardDeletedElsewhere());
    EXPECT_FALSE(editor.saveFailed());
    EXPECT_TRUE(editor.canSaveAsNew());
    EXPECT_EQ(editor.deletedMessageKey(), "editor.deleted.message");

    QSignalSpy closed(&editor, &CardEditor::closeRequested);
    editor.saveAsNew();
    EXPECT_EQ(closed.count(), 1);
    const auto copies = cardsIn(work);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies.first()->content(), "https://b.example");
    EXPECT_EQ(copies.first()->type(), ClipType::link);

    auto image = addCard(QString(), ClipType::image);
    CardEditor imageEditor(*context, inbox, image);
    imageEditor.prepare();
    context->remove(image);
    ASSERT_TRUE(context->save().ok());
    imageEditor.save();
    EXPECT_TRUE(imageEditor.cardDeletedElsewhere());
    EXPECT_FALSE(imageEditor.canSaveAsNew());
    EXPECT_EQ(imageEditor.deletedMessageKey(), "editor.deleted.messageTitleOnly");
}

TEST_F(CardEditTest, NewCardFallsBackToALiveFolderAndRefusalsAreHarmless)
{
    auto gone = addFolder("Gone");
    gone->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());

    CardEditor editor(*context, gone, nullptr);
    editor.setContent("note");
    editor.save();
    EXPECT_EQ(cardsIn(inbox).size(), 1);

    // Content over the limit: the creation refuses and takes the card out itself; taking
    // it out again must do nothing.
    CardEditor big(*context, inbox, nullptr);
    big.setContent(QString(26'214'401, u'x'));
    big.save();
    EXPECT_TRUE(big.contentTooLarge());
    EXPECT_FALSE(big.saveFailed());
    EXPECT_EQ(cardsIn(inbox).size(), 1);
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(CardEditTest, SaveAsNewOfRichTextCopiesItsRepresentations)
{
    auto rich = addCard("<b>x</b>", ClipType::richText);
    rich->setCanonicalUTI(TypeId::html);
    rich->setRepresentationsData(QByteArray("[]"));
    const EditedCard edited(*rich);
    auto copy = edited.makeNewCard("T", "ignored");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->content(), "<b>x</b>");
    EXPECT_EQ(copy->type(), ClipType::richText);
    EXPECT_EQ(copy->canonicalUTI(), TypeId::html);
    EXPECT_EQ(copy->representationsData(), QByteArray("[]"));

    EXPECT_FALSE(EditedCard(*addCard(QString(), ClipType::image)).makeNewCard("T", "x"));
    EXPECT_FALSE(EditedCard(*addCard("text", ClipType::text)).makeNewCard("T", "  "));
}

} // namespace
