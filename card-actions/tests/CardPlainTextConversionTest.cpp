/*
 * Runs CardPlainTextConversion::convert against a store in memory and checks both the outcome it
 * returns and what the card holds afterwards. A test saves a card through the fixture, then
 * converts it with a coroutine callback that answers whether the content is here and also gives
 * the test a moment to edit or delete the card while the conversion waits. A table covers the
 * outcomes reached undisturbed; the tests after it cover the fields dropped on success, changes
 * made during the wait and a save that the database refuses. The card object a test holds is the
 * one the conversion changes, so fields are read straight from it.
 */
#include "CardPlainTextConversion.h"

#include "CardEdit.h"
#include "ClipCard.h"
#include "Folder.h"
#include "ModelContainer.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "support/MemoryStore.h"

#include "AwaitTask.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using Outcome = CardPlainTextConversion::Outcome;

namespace {

class Conversion : public ::testing::Test {
protected:
    std::shared_ptr<ClipCard> addCard(const QString& content, ClipType type = ClipType::richText)
    {
        auto card = ClipCard::make(QStringLiteral("T"), content, type, inbox);
        card->setFolderID(inbox->id());
        // Set whatever `type` says, so a plain-text identifier seen later can only come from the
        // conversion.
        card->setCanonicalUTI(TypeId::html);
        context->insert(card);
        EXPECT_TRUE(context->save().ok());
        return card;
    }
    Outcome convert(const std::shared_ptr<ClipCard>& card, bool contentHere = true,
                    std::function<void()> duringCheck = {})
    {
        return await(CardPlainTextConversion::convert(
            card, *context, [contentHere, duringCheck]() -> QCoro::Task<bool> {
                // Runs before the answer is given, so whatever it does to the card lands while
                // convert() is still waiting.
                if (duringCheck)
                    duringCheck();
                co_return contentHere;
            }));
    }

    std::unique_ptr<ModelContext> context = memoryContext();
    // The initialiser inserts into `context` and saves, so this member has to stay declared after
    // it.
    std::shared_ptr<Folder> inbox = [this] {
        auto folder = Folder::make("Inbox", 0);
        context->insert(folder);
        EXPECT_TRUE(context->save().ok());
        return folder;
    }();
};

TEST_F(Conversion, OutcomeTable)
{
    struct Case {
        QString html;
        ClipType from;
        bool contentHere;
        Outcome outcome;
        ClipType to;
        QString mime;
    };
    const QList<Case> cases = {
        {"<p>Hello <b>world</b></p>", ClipType::richText, true, Outcome::converted, ClipType::text,
         "text/plain"},
        {"<a href='x'>https://example.com</a>", ClipType::richText, true, Outcome::converted,
         ClipType::link, "text/uri-list"},
        {"<span>#2ACCFF</span>", ClipType::richText, true, Outcome::converted, ClipType::color,
         "application/vnd.pinora.color"},
        {"<p> </p>", ClipType::richText, true, Outcome::noText, ClipType::richText, "text/html"},
        {"<p>x</p>", ClipType::richText, false, Outcome::notReady, ClipType::richText, "text/html"},
        {"plain", ClipType::text, true, Outcome::alreadyPlain, ClipType::text, "text/plain"},
    };
    for (const Case& c : cases) {
        auto card = addCard(c.html, c.from);
        EXPECT_EQ(convert(card, c.contentHere), c.outcome) << c.html.toStdString();
        // Checked for refusals too: a noText or notReady card must come out as it went in.
        EXPECT_EQ(card->type(), c.to) << c.html.toStdString();
        EXPECT_EQ(card->canonicalMime(), c.mime) << c.html.toStdString();
    }
}

TEST_F(Conversion, ConvertedCardLosesItsRichRepresentationsAndNeedsSync)
{
    auto card = addCard("<p>Hello</p>");
    card->setRepresentationsData(QByteArray("[]"));
    card->setBlobID(QStringLiteral("blob"));
    // Cleared and saved first, so the flag found set at the end was set by the conversion and not
    // left over from adding the card.
    card->setNeedsSync(false);
    ASSERT_TRUE(context->save().ok());
    ASSERT_EQ(convert(card), Outcome::converted);
    EXPECT_EQ(card->content(), "Hello");
    EXPECT_EQ(card->previewText(), "Hello");
    EXPECT_EQ(card->canonicalUTI(), TypeId::utf8PlainText);
    EXPECT_FALSE(card->representationsData());
    EXPECT_FALSE(card->blobID());
    EXPECT_TRUE(card->needsSync());
}

TEST_F(Conversion, CardEditedDuringTheWaitIsConvertedFromItsNewContent)
{
    auto card = addCard("<p>old</p>");
    // The edit is not saved, only made on the shared object. Getting `edited` shows that the
    // content is read after the wait; text taken beforehand would give `old`.
    EXPECT_EQ(convert(card, true, [&] { card->setContent("<p>edited</p>"); }), Outcome::converted);
    EXPECT_EQ(card->content(), "edited");
}

TEST_F(Conversion, CardDeletedDuringTheWaitIsGone)
{
    auto card = addCard("<p>x</p>");
    EXPECT_EQ(convert(card, true,
                      [&] {
                          // The removal is saved before the callback answers, so convert() resumes
                          // holding a card that its context no longer stores.
                          context->remove(card);
                          EXPECT_TRUE(context->save().ok());
                      }),
              Outcome::cardGone);
}

TEST_F(Conversion, FailedSaveRollsEveryFieldBack)
{
    auto card = addCard("<p>Hello</p>");
    card->setRepresentationsData(QByteArray("[1]"));
    card->setBlobID(QStringLiteral("blob"));
    card->setNeedsSync(false);
    ASSERT_TRUE(context->save().ok());
    const QString preview = card->previewText();
    const QDateTime updated = card->updatedAt();
    // The trigger aborts updates of ClipCard rows, which makes the conversion's save fail at the
    // database. It is created after the set-up save above, which would otherwise be refused as
    // well.
    ASSERT_TRUE(context->container()->connection().exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ClipCard "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    EXPECT_EQ(convert(card), Outcome::failed);
    // These read the object in memory: a failed save has to undo the fields already changed there,
    // or the card would show a conversion that was never stored.
    EXPECT_EQ(card->content(), "<p>Hello</p>");
    EXPECT_EQ(card->type(), ClipType::richText);
    EXPECT_EQ(card->canonicalMime(), "text/html");
    EXPECT_EQ(card->canonicalUTI(), TypeId::html);
    EXPECT_EQ(card->representationsData(), QByteArray("[1]"));
    EXPECT_EQ(card->blobID(), QStringLiteral("blob"));
    EXPECT_EQ(card->updatedAt(), updated);
    EXPECT_FALSE(card->needsSync());
    EXPECT_EQ(card->previewText(), preview);
}

} // namespace
