/*
 * Copies cards to an in-memory clipboard and checks the result, the mark shown for the card and
 * the text written. A shared fixture has gates that hold a download or a recognition, so a newer
 * copy, a foreign clipboard change or a deletion can happen while the coroutine is suspended. Such
 * a test starts the operation, checks its progress mark, interferes, sets what arrives, opens the
 * gate and then awaits the result. The later tests use a store on disk, where large bodies must be
 * read off the GUI thread and the card's use may be recorded after the copy has returned.
 */
#include "CardCopyFeedback.h"

#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "Folder.h"
#include "GuiThreadGuard.h"
#include "L10n.h"
#include "MemoryPasteboard.h"
#include "ModelContext.h"
#include "ScriptedAssets.h"
#include "StoreLease.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "support/EventWaits.h"
#include "support/MemoryStore.h"

#include "AwaitTask.h"

#include "DiskStore.h"
#include "MemoryLibrary.h"
#include "support/LeaseHolder.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using Kind = CardCopyFeedback::Kind;
using CopyResult = CardCopyFeedback::CopyResult;
using Failure = ImageTextRecognition::Failure;

namespace {

// Joins an in-memory card library with a scripted clipboard, assets and text recognition. With no
// gate set nothing is held back, so a test creates a gate only where it needs to act during a
// wait.
class CopyFeedback : public ::testing::Test, public MemoryLibrary {
protected:
    // Untitled, as copied cards are.
    std::shared_ptr<ClipCard> addCard(const QString& content, ClipType type)
    {
        return MemoryLibrary::addCard(content, type, inbox, QString());
    }
    // An image whose bytes are not on this machine yet.
    std::shared_ptr<ClipCard> remoteImage()
    {
        // The card names a blob that the assets do not hold, so copying it waits at a fresh gate.
        // Set `assets.arrivingBytes` before opening the gate to let the image arrive; left unset,
        // the copy ends as `notReady`.
        auto card = addCard(QString(), ClipType::image);
        card->setBlobID(QStringLiteral("blob-1"));
        EXPECT_TRUE(context->save().ok());
        assets.gate = std::make_shared<Gate>();
        return card;
    }
    std::optional<QString> pasteboardText() const { return board.plainText(); }
    // Must be called before a recognition gets past its cancel check, because the recognizer
    // dereferences this optional without testing it.
    void recognizeAs(ImageTextRecognition::Outcome outcome) { recognized = std::move(outcome); }

    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    std::optional<ImageTextRecognition::Outcome> recognized;
    std::shared_ptr<Gate> recognitionGate;
    bool recognitionSawCancel = false;
    bool recognitionStarted = false;
    // Declared after the clipboard, the assets and the recognition fields because it is built from
    // them or its recognizer reads them; members are destroyed in reverse order, so it also goes
    // first.
    CardCopyFeedback feedback{
        board, assets,
        [this](QByteArray, CancellationToken cancel) -> QCoro::Task<ImageTextRecognition::Outcome> {
            recognitionStarted = true;
            if (recognitionGate) {
                auto waiting = recognitionGate->pass();
                co_await waiting;
            }
            // Checked after the gate, so a cancel that came while the recognition was held is
            // noticed and recorded.
            if (cancel.isCancelled()) {
                recognitionSawCancel = true;
                co_return Failure::cancelled;
            }
            ImageTextRecognition::Outcome outcome = *recognized;
            co_return outcome;
        }};
};

TEST_F(CopyFeedback, LocalTextIsCopiedMarkedUsedAndTheMarkClearsItself)
{
    auto card = addCard("hello", ClipType::text);
    // A second of slack keeps a use time that was rounded down from failing the comparison below.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    EXPECT_EQ(await(feedback.copy(card)), CopyResult::copied);
    EXPECT_EQ(pasteboardText(), "hello");
    EXPECT_EQ(feedback.kindForCard(card->id()), Kind::copied);
    ASSERT_TRUE(card->lastUsedAt().has_value());
    EXPECT_GE(*card->lastUsedAt(), before);
    // The fixture's own clear timer runs here in real time; the 5000 ms only bound the wait and
    // are not the delay itself.
    EXPECT_TRUE(waitUntil([&] { return !feedback.kind().has_value(); }, 5000));
    EXPECT_TRUE(feedback.cardID().isNull());
}

// Clear waits that fire only when the test says so.
struct ManualClearTimer {
    struct Wait {
        int ms;
        // Becomes null when the owner is destroyed, which lets `fire` skip a callback whose target
        // is gone.
        QPointer<QObject> owner;
        std::function<void()> done;
    };
    QList<Wait> waits;

    // The returned function captures this object, so it must outlive every copy that may still
    // start a wait.
    CardCopyFeedback::ClearTimer timer()
    {
        return [this](int ms, QObject* owner, std::function<void()> done) {
            waits.append({ms, owner, std::move(done)});
        };
    }
    // Fired waits stay in the list, so an index keeps naming the same wait: 0 is the first
    // outcome's, 1 the second's, and so on.
    void fire(int index)
    {
        if (waits[index].owner)
            waits[index].done();
    }
};

// Four outcomes queue four waits, at indexes 0 to 3, which are then fired by hand to show that a
// wait clears the mark only if no newer outcome has replaced it.
TEST_F(CopyFeedback, OutcomesStayForTheirDelayAndAStaleWaitClearsNothing)
{
    ManualClearTimer clock;
    feedback.setClearTimer(clock.timer());
    auto card = addCard("hello", ClipType::text);

    ASSERT_EQ(await(feedback.copy(card)), CopyResult::copied);
    ASSERT_EQ(clock.waits.size(), 1);
    EXPECT_EQ(clock.waits[0].ms, 1400);
    // Copied again before the first wait is over: the first wait finds itself stale.
    ASSERT_EQ(await(feedback.copy(card)), CopyResult::copied);
    ASSERT_EQ(clock.waits.size(), 2);
    // Both waits belong to the same card, so comparing card ids would not be enough to tell the
    // stale one from the current one.
    clock.fire(0);
    EXPECT_EQ(feedback.kindForCard(card->id()), Kind::copied);
    clock.fire(1);
    EXPECT_FALSE(feedback.kind().has_value());
    EXPECT_TRUE(feedback.message().isEmpty());

    // Progress has no delay of its own; a missing image is shown 1.4 s, text that never
    // arrives (a problem) 3 s.
    auto image = remoteImage();
    // A `QCoro::Task` starts running when called, so the progress mark is already set before
    // anything awaits the copy.
    auto copying = feedback.copy(image);
    EXPECT_EQ(feedback.kindForCard(image->id()), Kind::downloading);
    EXPECT_EQ(clock.waits.size(), 2);
    // No bytes were scripted to arrive, so opening the gate ends the download with nothing.
    assets.gate->open();
    EXPECT_EQ(await(std::move(copying)), CopyResult::notReady);
    ASSERT_EQ(clock.waits.size(), 3);
    EXPECT_EQ(clock.waits[2].ms, 1400);
    auto text = addCard(QString(), ClipType::text);
    text->setBlobID(QStringLiteral("deferred"));
    ASSERT_TRUE(context->save().ok());
    // The image's gate is still in the assets; dropping it leaves the text's fetch with none.
    assets.gate.reset();
    EXPECT_EQ(await(feedback.copy(text)), CopyResult::notReady);
    ASSERT_EQ(clock.waits.size(), 4);
    EXPECT_EQ(clock.waits[3].ms, 3000);

    // The image's late wait leaves the newer problem on screen; its own wait clears it.
    clock.fire(2);
    EXPECT_EQ(feedback.kindForCard(text->id()), Kind::textDownloading);
    clock.fire(3);
    EXPECT_FALSE(feedback.kind().has_value());
}

TEST_F(CopyFeedback, SlowCopyOvertakenByANewerOneLeavesTheNewerMark)
{
    auto slow = remoteImage();
    auto quick = addCard("quick", ClipType::text);

    auto first = feedback.copy(slow);
    EXPECT_EQ(feedback.kindForCard(slow->id()), Kind::downloading);
    // Taking the gate out of the assets leaves later fetches free, while the slow copy goes on
    // waiting at it and the test keeps it to open afterwards.
    const auto gate = std::exchange(assets.gate, nullptr);
    EXPECT_EQ(await(feedback.copy(quick)), CopyResult::copied);

    assets.arrivingBytes = QByteArray("late image");
    gate->open();
    // The image did arrive, so only the newer copy explains this result: an overtaken copy touches
    // neither the mark nor the clipboard.
    EXPECT_EQ(await(std::move(first)), CopyResult::abandoned);
    EXPECT_EQ(feedback.cardID(), quick->id());
    EXPECT_EQ(feedback.kind(), Kind::copied);
    EXPECT_EQ(pasteboardText(), "quick");
}

TEST_F(CopyFeedback, ClipboardChangedDuringTheWaitIsNotOverwritten)
{
    auto card = remoteImage();
    auto copying = feedback.copy(card);

    PasteboardItem outside;
    outside.setData(TypeId::utf8PlainText, "from another program");
    // Stands for another program writing to the clipboard after the copy began and before it could
    // write.
    board.setExternalItems({outside});
    // The bytes arrive as they should, so the refusal below can come only from the changed
    // clipboard.
    assets.arrivingBytes = QByteArray("image");
    assets.gate->open();

    EXPECT_EQ(await(std::move(copying)), CopyResult::clipboardChanged);
    EXPECT_EQ(pasteboardText(), "from another program");
    EXPECT_EQ(feedback.kindForCard(card->id()), Kind::clipboardChanged);
    EXPECT_EQ(feedback.message(), l10n::text("toast.copyOvertaken"));
}

TEST_F(CopyFeedback, CardDeletedWhileItsCopyWaitsIsAbandonedAndItsProgressCleared)
{
    auto card = remoteImage();
    auto copying = feedback.copy(card);
    ASSERT_EQ(feedback.kind(), Kind::downloading);

    // The test still holds a pointer to the card, so the copy has to notice the deletion itself
    // rather than rely on the object being gone.
    context->remove(card);
    ASSERT_TRUE(context->save().ok());
    assets.arrivingBytes = QByteArray("image");
    assets.gate->open();

    EXPECT_EQ(await(std::move(copying)), CopyResult::abandoned);
    // An abandoned copy has no outcome to show, and without this step its downloading mark would
    // stay, as progress starts no clear wait.
    EXPECT_FALSE(feedback.kind().has_value());
    EXPECT_TRUE(board.items().isEmpty());
}

// The same `notReady` result shows a different mark by card type: `textDownloading` for text,
// `imageLoading` for an image.
TEST_F(CopyFeedback, MissingContentAndRefusedWritesAreReported)
{
    auto awaited = addCard(QString(), ClipType::text);
    awaited->setBlobID(QStringLiteral("deferred"));
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(await(feedback.copy(awaited)), CopyResult::notReady);
    EXPECT_EQ(feedback.kind(), Kind::textDownloading);

    auto image = remoteImage();
    // Opened before the copy starts, so the fetch passes straight through and finds no bytes.
    assets.gate->open();
    EXPECT_EQ(await(feedback.copy(image)), CopyResult::notReady);
    EXPECT_EQ(feedback.kind(), Kind::imageLoading);
    EXPECT_EQ(feedback.message(), l10n::text("toast.imageLoading"));

    board.refuseWrites = true;
    EXPECT_EQ(await(feedback.copy(addCard("text", ClipType::text))), CopyResult::failed);
    EXPECT_EQ(feedback.kind(), Kind::copyFailed);
}

TEST_F(CopyFeedback, DestroyedFeedbackEndsItsCopySilently)
{
    auto card = remoteImage();
    // This test never reads text from an image, so no recognizer is given.
    auto owned = std::make_unique<CardCopyFeedback>(board, assets, nullptr);
    auto copying = owned->copy(card);
    // The coroutine is suspended at the gate and its task outlives the object, so on resuming it
    // must find out that its owner is gone before using it. The clipboard and assets belong to the
    // fixture and are still there.
    owned.reset();
    assets.arrivingBytes = QByteArray("image");
    assets.gate->open();
    EXPECT_EQ(await(std::move(copying)), CopyResult::abandoned);
    EXPECT_TRUE(board.items().isEmpty());
}

TEST_F(CopyFeedback, PlainTextOnlyForLinksRichTextAndColours)
{
    // Refused without a mark, because a card that is already plain text has nothing to reduce.
    EXPECT_FALSE(await(feedback.copyPlainText(addCard("plain", ClipType::text))));
    EXPECT_FALSE(feedback.kind().has_value());

    EXPECT_TRUE(
        await(feedback.copyPlainText(addCard("<p>Hi <b>there</b></p>", ClipType::richText))));
    EXPECT_EQ(pasteboardText(), "Hi there");

    // The markup reduces to a lone space, which counts as no text; unlike the refusal above, this
    // one is shown to the user.
    auto blank = addCard("<p> </p>", ClipType::richText);
    EXPECT_FALSE(await(feedback.copyPlainText(blank)));
    EXPECT_EQ(feedback.kindForCard(blank->id()), Kind::noTextFound);
    EXPECT_EQ(CardCopyFeedback::clearDelayMs(Kind::noTextFound), 3000);
}

// Rich text whose body is still on its way: the copy shows it downloading, then writes the
// body's plain text once it arrives, or says it could not get it.
TEST_F(CopyFeedback, PlainTextOfRichTextStillArriving)
{
    // Makes a card with a blob id but no body, and a new gate each time, as the previous one has
    // been opened by then.
    const auto arriving = [this] {
        auto card = addCard(QString(), ClipType::richText);
        card->setBlobID(QStringLiteral("blob-1"));
        EXPECT_TRUE(context->save().ok());
        assets.gate = std::make_shared<Gate>();
        return card;
    };

    auto card = arriving();
    // The entity decodes to `&`, and the end of the paragraph becomes the line break before the
    // list item.
    assets.arrivingText = QStringLiteral("<p>Hi &amp; bye</p><ul><li>one</li></ul>");
    auto copying = feedback.copyPlainText(card);
    EXPECT_EQ(feedback.kindForCard(card->id()), Kind::downloading);
    assets.gate->open();
    EXPECT_TRUE(await(std::move(copying)));
    EXPECT_EQ(pasteboardText(), "Hi & bye\none");
    EXPECT_EQ(feedback.kindForCard(card->id()), Kind::copied);

    auto missing = arriving();
    // The text scripted for the first card would otherwise arrive for this one too.
    assets.arrivingText.reset();
    auto failing = feedback.copyPlainText(missing);
    assets.gate->open();
    EXPECT_FALSE(await(std::move(failing)));
    EXPECT_EQ(feedback.kindForCard(missing->id()), Kind::textDownloading);
    // A failed copy leaves the clipboard as the earlier one filled it.
    EXPECT_EQ(pasteboardText(), "Hi & bye\none");
}

TEST_F(CopyFeedback, ImageTextOutcomes)
{
    struct Case {
        ImageTextRecognition::Outcome outcome;
        bool copied;
        // No value means that no mark may remain. The cancelled case runs right after a failed
        // one, so it also shows that the earlier failure's mark is removed.
        std::optional<Kind> kind;
    };
    const QList<Case> cases = {
        {QStringLiteral("first line\nsecond"), true, Kind::copied},
        {QStringLiteral(" \n "), false, Kind::noTextFound},
        {Failure::undecodable, false, Kind::textRecognitionFailed},
        {Failure::unavailable, false, Kind::textRecognitionFailed},
        {Failure::cancelled, false, std::nullopt},
    };
    auto image = addCard(QString(), ClipType::image);
    // With the original stored locally, recognition can start without a download, and the
    // fixture's assets need no gate.
    ASSERT_TRUE(assets.store().store("png bytes", image->id(), BlobKind::original));
    for (const Case& c : cases) {
        // Text copied by an earlier case would otherwise make the check for an empty clipboard
        // fail.
        board.clearContents();
        recognizeAs(c.outcome);
        EXPECT_EQ(await(feedback.copyImageText(image)), c.copied);
        EXPECT_EQ(feedback.kind(), c.kind);
        EXPECT_EQ(pasteboardText().has_value(), c.copied);
    }
    EXPECT_FALSE(await(feedback.copyImageText(addCard("text", ClipType::text))));
}

TEST_F(CopyFeedback, NewerOperationCancelsARunningRecognition)
{
    auto image = addCard(QString(), ClipType::image);
    ASSERT_TRUE(assets.store().store("png bytes", image->id(), BlobKind::original));
    auto other = addCard("other", ClipType::text);
    recognizeAs(QStringLiteral("words"));
    recognitionGate = std::make_shared<Gate>();

    auto reading = feedback.copyImageText(image);
    // The recognizer need not have started when the call returns, so wait for it; a newer copy
    // made earlier would not test the cancelling of a running recognition.
    ASSERT_TRUE(waitUntil([&] { return recognitionStarted; }));
    EXPECT_EQ(feedback.kind(), Kind::recognizingText);
    EXPECT_EQ(await(feedback.copy(other)), CopyResult::copied);
    recognitionGate->open();

    EXPECT_FALSE(await(std::move(reading)));
    // The recognizer looks at its token only after the gate opens, so this proves that the newer
    // copy cancelled the token and did not merely ignore the outcome.
    EXPECT_TRUE(recognitionSawCancel);
    EXPECT_EQ(feedback.cardID(), other->id());
    EXPECT_EQ(feedback.kind(), Kind::copied);
    EXPECT_EQ(pasteboardText(), "other");
}

} // namespace

// A large rich text card on disk: its body is read and reduced on the thread pool, so the
// test programs' guard against large reads on the GUI thread stays quiet.
TEST(CopyFeedbackOnDisk, LargeRichTextIsReducedOffTheGuiThread)
{
    ModelConfiguration configuration;
    configuration.url = makeTempDir(QStringLiteral("store")) + QStringLiteral("/default.store");
    auto container = ClipStore::makeContainer(configuration);
    ASSERT_TRUE(container.ok());
    ModelContext context(*container);
    auto folder = Folder::make(QStringLiteral("Inbox"), 0);
    context.insert(folder);
    QString html = QStringLiteral("<p>");
    // Builds a body over twice the guard's threshold, so that reading it on the GUI thread would
    // count as large.
    while (html.size() <= 2 * GuiThreadGuard::largeBodyBytes)
        html += QStringLiteral("word <b>bold</b> ");
    html += QStringLiteral("</p>");
    QUuid id;
    {
        // The scope drops the last reference the test has to the full card, so that the listing
        // below can give one without its body.
        auto card = ClipCard::make(QString(), html, ClipType::richText, folder);
        card->setFolderID(folder->id());
        context.insert(card);
        // Saving the large body from this thread is only preparation, so the guard is lifted for
        // the rest of this scope.
        const GuiThreadGuard::AllowLongStatements filling;
        ASSERT_TRUE(context.save().ok());
        id = card->id();
    }
    auto listed = ClipQueries::listedCard(context, id);
    ASSERT_TRUE(listed.ok() && *listed);
    // A body still in memory would need no read from the store, and the test would pass without
    // proving anything.
    ASSERT_FALSE((*listed)->isLoaded(CardKey::content.index)) << "the card left memory";

    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    CardCopyFeedback feedback{board, assets, nullptr};
    // The test programs' guard fails this test on a large read here, the record of the use
    // included.
    EXPECT_TRUE(await(feedback.copyPlainText(*listed)));
    const std::optional<QString> copied = board.plainText();
    ASSERT_TRUE(copied.has_value());
    EXPECT_TRUE(copied->startsWith(QStringLiteral("word bold word bold")));
    EXPECT_FALSE(copied->contains(QLatin1Char('<')));
}

namespace {

// A card of many megabytes on disk, listed as the grid and the panel list it: without its
// body in memory.
struct LargeCardOnDisk : DiskStore {
    // Shared by the tests and the expected values: 20 * 1024 * 1024 gives 20,971,520 characters.
    static inline const QString body = QString(20 * 1024 * 1024, QLatin1Char('x'));

    // GoogleTest's `ASSERT_` macros return from the function and cannot be used in a constructor,
    // so failures are only noted here and each test asserts `listed` before using it.
    LargeCardOnDisk()
    {
        auto card = ClipCard::make(QString(), body, ClipType::text, inbox);
        card->setFolderID(inbox->id());
        context->insert(card);
        {
            const GuiThreadGuard::AllowLongStatements filling;
            EXPECT_TRUE(context->save().ok());
        }
        id = card->id();
        // Releases the loaded card before listing it again; while it is alive the context could
        // hand back the same object, body included.
        card.reset();
        auto found = ClipQueries::listedCard(*context, id);
        EXPECT_TRUE(found.ok() && *found);
        if (found.ok())
            listed = *found;
        EXPECT_FALSE(listed && listed->isLoaded(CardKey::content.index)) << "the body stayed";
    }

    // Reads through a context of its own, so it sees what was saved to the store and not what the
    // listed card holds in memory. A failed read, a missing card and a card never used all give no
    // value, which suits polling.
    std::optional<QDateTime> storedLastUse() const
    {
        auto reader = ClipStore::makeReadingContext(configuration);
        if (!reader)
            return std::nullopt;
        FetchDescriptor<ClipCard> byID;
        byID.predicate = CardKey::id == id;
        // Leaves the body out of the fetch, since this runs on the test's thread, where a large
        // read trips the guard.
        byID.fetchOnly(CardKey::id, CardKey::lastUsedAt);
        auto found = (*reader)->fetch(byID);
        return found && !found->isEmpty() ? found->first()->lastUsedAt() : std::nullopt;
    }

    QUuid id;
    std::shared_ptr<ClipCard> listed;
    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    CardCopyFeedback feedback{board, assets, nullptr};
};

} // namespace

// The body is read and made ready on the thread pool (the test programs' guard fails this
// test on a read of it here), the clipboard gets all of it, and the use is recorded.
TEST(CopyFeedbackOnDisk, LargeCardIsCopiedWholeOffTheGuiThread)
{
    LargeCardOnDisk store;
    ASSERT_TRUE(store.listed);

    EXPECT_EQ(await(store.feedback.copy(store.listed)), CopyResult::copied);
    EXPECT_EQ(store.feedback.kindForCard(store.id), Kind::copied);
    const std::optional<QString> copied = store.board.plainText();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->size(), LargeCardOnDisk::body.size());
    // Compared inside `EXPECT_TRUE` so that a mismatch does not print both bodies of 20 million
    // characters.
    EXPECT_TRUE(*copied == LargeCardOnDisk::body);
    // The use may be stored after the copy has returned, hence the polling.
    EXPECT_TRUE(waitUntil([&] { return store.storedLastUse().has_value(); }));
}

// Another process holding the store: the copy still reaches the clipboard at once, and
// its use is recorded once the store is free again.
TEST(CopyFeedbackOnDisk, LargeCardIsCopiedWhileTheStoreIsBusy)
{
    LargeCardOnDisk store;
    ASSERT_TRUE(store.listed);
    // Taken after the store has been filled, since the preparing save needs the write lease as
    // well.
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);

    EXPECT_EQ(await(store.feedback.copy(store.listed)), CopyResult::copied);
    const std::optional<QString> copied = store.board.plainText();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->size(), LargeCardOnDisk::body.size());
    EXPECT_FALSE(store.storedLastUse()) << "recorded while the lease was held elsewhere";

    // Ends the hold, after which the pending record of the use can get the lease.
    holder.reset();
    EXPECT_TRUE(waitUntil([&] { return store.storedLastUse().has_value(); }));
}

// Copy as plain text of rich text kept on disk, read and reduced away from the window: the
// clipboard gets exactly the text the reduction gives, block ends, list items, entities and
// dropped style blocks included.
TEST(CopyFeedbackOnDisk, RichTextCopiesAsItsPlainText)
{
    struct Case {
        const char* html;
        const char* text;
    };
    // Each row isolates a rule. Cells of a table row join without a separator while rows break,
    // giving `ab` then `c`. `&#233;` and `&#xE9;` are the same letter, as hexadecimal E9 is 233,
    // and an unknown entity stays as written. A run of line breaks shrinks to one blank line.
    const Case cases[] = {
        {"<p>First</p><p>Second</p>", "First\nSecond"},
        {"<ul><li>one</li><li>two</li></ul>", "one\ntwo"},
        {"Fish &amp; chips &lt;3 &#233;t&#xE9;&nbsp;x&hellip; &unknown;",
         "Fish & chips <3 \u00e9t\u00e9 x\u2026 &unknown;"},
        {"line<br>next<BR/>last", "line\nnext\nlast"},
        {"<style>p{color:red}</style><p>Shown</p><script>x()</script>", "Shown"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "ab\nc"},
        {"<h1>Title</h1>Body<div>after</div>\n\n\n\n<p>far</p>", "Title\nBodyafter\n\nfar"},
        {"  <p>\t padded \n</p>  ", "padded"},
    };
    DiskStore store;
    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    CardCopyFeedback feedback{board, assets, nullptr};
    for (const Case& c : cases) {
        auto card =
            ClipCard::make(QString(), QString::fromUtf8(c.html), ClipType::richText, store.inbox);
        card->setFolderID(store.inbox->id());
        store.context->insert(card);
        ASSERT_TRUE(store.context->save().ok());
        const QUuid id = card->id();
        // Dropped so that the listing gives the card without its body and the copy has to read it
        // from disk.
        card.reset();
        auto listed = ClipQueries::listedCard(*store.context, id);
        ASSERT_TRUE(listed.ok() && *listed);

        EXPECT_TRUE(await(feedback.copyPlainText(*listed))) << c.html;
        EXPECT_EQ(board.plainText(), QString::fromUtf8(c.text)) << c.html;
        // Each copy replaces the clipboard's content, so the items of earlier cases do not pile
        // up.
        EXPECT_EQ(board.items().size(), 1);
        // The copy records the card's use too, on a connection of its own.
        EXPECT_TRUE(waitUntil([&] {
            // Cards of earlier cases remain in the store with their use recorded, so only the card
            // with this id may answer.
            for (const auto& stored : store.storedCards()) {
                if (stored->id() == id)
                    return stored->lastUsedAt().has_value();
            }
            return false;
        })) << c.html;
    }
}
