/*
 * Tests how a text card whose body exists only as a blob gets that body, from a single fill up to
 * a whole sync pass. A fill fetches the blob, looks at the card again and stores the body only if
 * the card still waits for the same blob. Its result goes to a backoff, which allows one try per
 * card and round and makes lasting failures wait longer. The pass and the pusher draw their
 * fetches from one budget per round, so the tests start rounds explicitly and move a clock of
 * their own. The same rules are run against memory stores, store files shared by two contexts and
 * a fake backend.
 */
#include "DeferredText.h"
#include "DeferredTextFill.h"

#include "AwaitTask.h"
#include "BackendFixture.h"
#include "BlobURL.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Finished.h"
#include "Folder.h"
#include "HttpTypes.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "SignOutCoordinator.h"
#include "StoreLease.h"
#include "SyncLogCapture.h"
#include "TestSupport.h"
#include "support/LeaseHolder.h"
#include "support/MemoryStore.h"

#include <QThread>

using namespace pinora;
using namespace pinora::testing;
using FillResult = DeferredText::FillResult;
using namespace std::chrono_literals;

namespace {

// Used both as creation time and as deletion time, since these tests depend on whether a deletion
// time is set and not on its value.
const QDateTime then =
    QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);

// Completes without suspending on anything. The parameter is taken by value, so the coroutine
// frame owns the result and does not refer to the caller's variable.
QCoro::Task<BackendResult<QByteArray>> answer(BackendResult<QByteArray> result)
{
    co_return result;
}

BackendError apiError(const char* code, qint64 status)
{
    return APIError{QString::fromLatin1(code), status, std::nullopt};
}

// Cards of one memory store, and a fetch whose answer and side effect each test sets.
class Fill : public ::testing::Test {
protected:
    // A saved text card waiting for the body of `blobID`.
    std::shared_ptr<ClipCard> awaitingCard(const QString& blobID = QStringLiteral("blob-a"),
                                           ClipType type = ClipType::text)
    {
        // Empty content plus a blob id on a text type is what makes a card wait. It is saved here
        // so that a later `hasChanges` reports only what the fill or the test did.
        auto card = insertCard(*context, folder, QStringLiteral("k"), then);
        card->setType(type);
        card->setContent(QString());
        card->setBlobID(blobID);
        EXPECT_TRUE(store.save());
        return card;
    }

    FillResult fill(const std::shared_ptr<ClipCard>& card)
    {
        // `during` runs after the fill has asked for the blob and before it gets the bytes, so a
        // test can change the card at exactly the moment a real download would leave open. The
        // blob ids are kept to show whether a fetch took place.
        auto fetch = [this](QString blobID, CancellationToken) {
            fetchedBlobs.append(blobID);
            if (during)
                during();
            return answer(fetched);
        };
        // The save goes through `saveAction` at call time, which lets a test replace it with one
        // that fails.
        return await(DeferredText::fill(
            card, *context, [this](ModelContext& written) { return saveAction(written); }, fetch));
    }

    // The order of these members matters: the store and the folder are initialised from the
    // context, and they are destroyed before it.
    std::unique_ptr<ModelContext> context = memoryContext();
    ClipLocalStore store{*context, ImageStore(makeTempDir(QStringLiteral("blobs")))};
    std::shared_ptr<Folder> folder = insertFolder(*context, QStringLiteral("Inbox"));
    BackendResult<QByteArray> fetched = QByteArray("the body");
    std::function<void()> during;
    std::function<Status(ModelContext&)> saveAction = [this](ModelContext&) {
        return store.save();
    };
    QStringList fetchedBlobs;
};

} // namespace

TEST_F(Fill, CardsNotWaitingAreAnsweredWithoutAFetch)
{
    auto present = awaitingCard();
    // The blob id stays set; content that is present is enough to end the wait.
    present->setContent(QStringLiteral("here already"));
    EXPECT_EQ(fill(present), FillResult::filled());

    auto softDeleted = awaitingCard();
    softDeleted->setDeletedAt(then);
    EXPECT_EQ(fill(softDeleted), FillResult::dropped());

    auto removed = awaitingCard();
    // The removal is not saved, so the fill has to notice a card that is only marked for removal
    // in its context.
    context->remove(removed);
    EXPECT_EQ(fill(removed), FillResult::dropped());

    // An image has no text to wait for, so the answer is "filled", meaning nothing is left to do,
    // and not "dropped".
    auto image = awaitingCard(QStringLiteral("blob-i"), ClipType::image);
    EXPECT_EQ(fill(image), FillResult::filled());
    EXPECT_TRUE(fetchedBlobs.isEmpty());
}

TEST_F(Fill, TheBodyIsStoredRepairedWithItsPreview)
{
    auto card = awaitingCard();
    // C3 A9 is a valid é, while FF can never occur in UTF-8. Only that byte becomes U+FFFD, and
    // the text after it is kept.
    fetched = QByteArray("caf\xC3\xA9 \xFF tail");
    EXPECT_EQ(fill(card), FillResult::filled());
    EXPECT_EQ(fetchedBlobs, QStringList{QStringLiteral("blob-a")});
    EXPECT_EQ(card->content(), QStringLiteral("caf\u00E9 \uFFFD tail"));
    EXPECT_TRUE(card->previewText().contains(QStringLiteral("caf\u00E9")));
    // The fill saved its own change, so nothing is left for a later save to write.
    EXPECT_FALSE(context->hasChanges());
    EXPECT_FALSE(card->isAwaitingContent());
}

TEST_F(Fill, FailedFetchesTellWhetherTryingAgainCanHelp)
{
    struct Case {
        const char* name;
        BackendResult<QByteArray> answer;
        FillResult expected;
    };
    // The flag says whether another try can help. A status alone does not decide it: 403 on the
    // download itself is final, while 403 on the call that asks for the URL may pass. An empty
    // body counts as a passing failure, since storing it would leave the card looking just as if
    // it were still waiting.
    const Case cases[] = {
        {"not found", apiError("not_found", 404), FillResult::downloadFailed(false)},
        {"gone", apiError("http_410", 410), FillResult::downloadFailed(false)},
        {"refused download", apiError("blob_download_failed", 403),
         FillResult::downloadFailed(false)},
        {"refused url call", apiError("forbidden", 403), FillResult::downloadFailed(true)},
        {"bad url", apiError("bad_blob_url", -1), FillResult::downloadFailed(false)},
        {"server error", apiError("http_500", 500), FillResult::downloadFailed(true)},
        {"time-out", BackendError(http::errors::make(http::errors::timedOut, {})),
         FillResult::downloadFailed(true)},
        {"refused address", BackendError(http::errors::make(http::errors::unsupportedURL, {})),
         FillResult::downloadFailed(false)},
        {"past the blob cap", BackendError(http::errors::make(http::errors::bodyTooLarge, {})),
         FillResult::downloadFailed(false)},
        {"cut short", BackendError(http::errors::make(http::errors::bodyIncomplete, {})),
         FillResult::downloadFailed(true)},
        {"empty body", QByteArray(), FillResult::downloadFailed(true)},
    };
    for (const Case& c : cases) {
        auto card = awaitingCard();
        fetched = c.answer;
        EXPECT_EQ(fill(card), c.expected) << c.name;
        // Even a final failure leaves the card waiting. Giving up for a while is the backoff's
        // business and is not recorded on the card.
        EXPECT_TRUE(card->isAwaitingContent()) << c.name;
    }
}

TEST_F(Fill, AChangeMadeDuringTheDownloadWins)
{
    struct Case {
        const char* name;
        std::function<void(ClipCard&)> change;
        FillResult expected;
        QString content;
    };
    // The result follows from the card as it is after the download. Where it no longer waits,
    // because a body arrived or it became an image, the answer is "filled". Where it was deleted,
    // has another blob or changed to another text type, the fetched body belongs to an earlier
    // state and the answer is "dropped".
    const Case cases[] = {
        {"new blob", [](ClipCard& c) { c.setBlobID(QStringLiteral("blob-b")); },
         FillResult::dropped(), QString()},
        {"other text type", [](ClipCard& c) { c.setType(ClipType::link); }, FillResult::dropped(),
         QString()},
        {"deleted", [](ClipCard& c) { c.setDeletedAt(then); }, FillResult::dropped(), QString()},
        {"body arrived", [](ClipCard& c) { c.setContent(QStringLiteral("typed")); },
         FillResult::filled(), QStringLiteral("typed")},
        {"became an image", [](ClipCard& c) { c.setType(ClipType::image); }, FillResult::filled(),
         QString()},
    };
    for (const Case& c : cases) {
        auto card = awaitingCard();
        // Captures this iteration's card and case by reference, so it is replaced in every
        // iteration before the fill runs.
        during = [&] { c.change(*card); };
        EXPECT_EQ(fill(card), c.expected) << c.name;
        EXPECT_EQ(card->content(), c.content) << c.name;
        // The change itself was saved along, the fetched body never.
        EXPECT_FALSE(context->hasChanges()) << c.name;
    }
}

TEST_F(Fill, ASignOutDuringTheDownloadWritesNothing)
{
    auto card = awaitingCard();
    // Another store's coordinator: beginning a sign-out raises the process's generation.
    auto otherContext = memoryContext();
    ClipLocalStore otherStore{*otherContext, ImageStore(makeTempDir(QStringLiteral("other")))};
    MemoryDefaultsSuite progress;
    SignOutCoordinator coordinator(otherStore, progress, {});
    // The sign-out is cancelled again before the body arrives, so none is in progress when the
    // fill resumes. The raised generation is what tells the fill that its start belongs to an
    // earlier session.
    during = [&] {
        ASSERT_TRUE(await(coordinator.begin(QStringLiteral("alice"))));
        await(coordinator.cancel(QStringLiteral("alice")));
    };
    EXPECT_EQ(fill(card), FillResult::dropped());
    EXPECT_TRUE(card->isAwaitingContent());
}

TEST_F(Fill, AFailingSaveLeavesTheCardWaitingAndLogsOnce)
{
    auto card = awaitingCard();
    // Fails without writing anything, as a disk error would.
    saveAction = [](ModelContext&) { return Status(posixError(EIO, QStringLiteral("disk"))); };
    SyncLogCapture log;
    EXPECT_EQ(fill(card), FillResult::dropped());
    EXPECT_TRUE(card->isAwaitingContent());
    // The fetched body must not stay on the card in memory, or the card would seem complete
    // although the store never received it.
    EXPECT_EQ(card->content(), QString());
    EXPECT_EQ(log.containing(QStringLiteral("deferred text save failed")).size(), 1);
}

TEST(FillOnDisk, AnotherProcessChangingTheCardDuringTheDownloadWins)
{
    struct Case {
        const char* name;
        std::function<void(ModelContext&, const std::shared_ptr<ClipCard>&)> change;
    };
    const Case cases[] = {
        {"new blob",
         [](ModelContext& other, const std::shared_ptr<ClipCard>& card) {
             card->setBlobID(QStringLiteral("blob-b"));
             card->setUpdatedAt(then.addSecs(60));
             ASSERT_TRUE(other.save());
         }},
        {"row removed",
         [](ModelContext& other, const std::shared_ptr<ClipCard>& card) {
             other.remove(card);
             ASSERT_TRUE(other.save());
         }},
    };
    for (const Case& c : cases) {
        // Each case gets a store file of its own, so a row changed or removed in one case cannot
        // affect the next.
        ModelConfiguration configuration;
        configuration.url = makeTempDir(QStringLiteral("disk")) + QStringLiteral("/default.store");
        ModelContext context(*ClipStore::makeContainer(configuration));
        // A second container on the same file plays the other process: its changes reach the first
        // context only through the store.
        ModelContext other(*ClipStore::makeContainer(configuration));
        ClipLocalStore store{context, ImageStore(makeTempDir(QStringLiteral("blobs")))};
        auto card = insertCard(context, insertFolder(context, QStringLiteral("Inbox")),
                               QStringLiteral("k"), then);
        card->setContent(QString());
        card->setBlobID(QStringLiteral("blob-a"));
        // The row has to be in the file before the fetch runs, because `other` looks it up there.
        ASSERT_TRUE(store.save());

        auto fetch = [&](QString, CancellationToken) {
            FetchDescriptor<ClipCard> byID;
            // The change is made to the other context's own object for this row; changing `card`
            // directly would be a change within the first context.
            byID.predicate = CardKey::id == card->id();
            c.change(other, other.fetch(byID)->first());
            return answer(QByteArray("the body"));
        };
        const auto result = await(DeferredText::fill(
            card, context, [](ModelContext& written) { return written.save(); }, fetch));
        EXPECT_EQ(result, FillResult::dropped()) << c.name;
        // The window's card has not taken over the fetched body either, also where its row is gone
        // and only the shared pointer keeps the object alive.
        EXPECT_EQ(card->content(), QString()) << c.name;
    }
}

// The body is written apart from the window: the save runs on another thread, and the
// window's card reads the body once the save is announced. Another process holding the
// store past the fill's wait leaves the card waiting for another try.
TEST(FillOnDisk, TheBodyIsWrittenOffTheGuiThreadAndABusyStoreLeavesTheCardWaiting)
{
    ModelConfiguration configuration;
    configuration.url = makeTempDir(QStringLiteral("disk")) + QStringLiteral("/default.store");
    ModelContext context(*ClipStore::makeContainer(configuration));
    auto card = insertCard(context, insertFolder(context, QStringLiteral("Inbox")),
                           QStringLiteral("k"), then);
    card->setContent(QString());
    card->setBlobID(QStringLiteral("blob-a"));
    ASSERT_TRUE(context.save());
    auto fetch = [](QString, CancellationToken) { return answer(QByteArray("the body")); };
    QList<QThread*> savedOn;
    // The list is filled on the saving thread and read here only after the fill has been awaited,
    // so the two never use it at the same time.
    auto save = [&savedOn](ModelContext& written) {
        savedOn.append(QThread::currentThread());
        return written.save();
    };
    {
        // The braces limit how long the child holds the write lease: the second fill below needs
        // it free.
        ChildProcess holder = holdLeaseInChild(configuration.url, StoreLease::writePurpose);
        EXPECT_EQ(await(DeferredText::fill(card, context, save, fetch)), FillResult::dropped());
        // The save was never called, so the lease is obtained before the save and not within it.
        EXPECT_TRUE(savedOn.isEmpty());
        EXPECT_TRUE(card->isAwaitingContent());
    }
    EXPECT_EQ(await(DeferredText::fill(card, context, save, fetch)), FillResult::filled());
    ASSERT_EQ(savedOn.size(), 1);
    // Compared with the application object's thread, which is the GUI thread in this test.
    EXPECT_NE(savedOn.first(), QCoreApplication::instance()->thread());
    EXPECT_FALSE(card->isAwaitingContent());
    EXPECT_EQ(card->content(), QStringLiteral("the body"));
}

// ---------------------------------------------------------------------------------------

namespace {

class Backoff : public ::testing::Test {
protected:
    // The clock is replaced before the first round starts, so no real time gets into the backoff.
    // A round has to be started before each test because tries are counted per round.
    void SetUp() override
    {
        backoff.now = [this] { return clock; };
        backoff.startRound();
    }
    void nextRound(std::chrono::seconds later)
    {
        // Time moves before the round starts, so the new round sees the later time.
        clock += later;
        backoff.startRound();
    }

    DeferredTextBackoff backoff;
    DeferredTextBackoff::Clock::time_point clock{};
    // A bare id is enough, as the backoff keeps its entries by id and never needs the card itself.
    QUuid card = QUuid::createUuid();
    std::optional<QString> blob = QStringLiteral("blob-a");
};

} // namespace

TEST_F(Backoff, TheWaitDoublesFromTheSecondPermanentFailureUpToAnHour)
{
    // From the second failure on, the wait is 60 s × 2^(failures − 2): seven failures give 60 × 32
    // = 1,920 s. Eight would give 3,840 s and are held at 3,600. The counts 40 and 1,000 make sure
    // the doubling does not overflow for a card that keeps failing.
    const std::pair<int, qint64> table[] = {{0, 0},    {1, 0},    {2, 60},    {3, 120},
                                            {4, 240},  {5, 480},  {6, 960},   {7, 1920},
                                            {8, 3600}, {9, 3600}, {40, 3600}, {1000, 3600}};
    for (const auto& [failures, seconds] : table)
        EXPECT_EQ(DeferredTextBackoff::delay(failures).count(), seconds) << failures;
}

TEST_F(Backoff, PermanentFailuresLengthenTheWaitTransientOnesOnlyMarkTheRound)
{
    const auto permanent = FillResult::downloadFailed(false);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(backoff.shouldAttempt(card, blob)) << i;
        backoff.record(card, blob, permanent);
        EXPECT_FALSE(backoff.shouldAttempt(card, blob)) << "twice in one round " << i;
        // The first failure costs no wait, so 1 s and a new round suffice. The second costs 60 s,
        // which passes in full here. After the third, 1 s has gone by when the loop ends.
        nextRound(i == 1 ? 60s : 1s);
    }
    // Three permanent failures: 120 s from the third.
    EXPECT_FALSE(backoff.shouldAttempt(card, blob));
    // Now 1 + 118 = 119 s since the third failure, one short of the 120 required; the next second
    // completes it.
    nextRound(118s);
    EXPECT_FALSE(backoff.shouldAttempt(card, blob));
    nextRound(1s);
    EXPECT_TRUE(backoff.shouldAttempt(card, blob));

    // A transient failure neither resets nor lengthens the wait.
    backoff.record(card, blob, FillResult::downloadFailed(true));
    EXPECT_EQ(backoff.entries().value(card).failures, 3);
    EXPECT_FALSE(backoff.shouldAttempt(card, blob));
    // No time passes. A new round alone lifts the block, which shows that the transient failure
    // added no wait.
    nextRound(0s);
    EXPECT_TRUE(backoff.shouldAttempt(card, blob));

    // Recording does not ask whether a try was allowed, so five calls in one round count in full:
    // 3 + 5 = 8, and the wait reaches its cap of 3,600 s.
    for (int i = 0; i < 5; ++i)
        backoff.record(card, blob, permanent);
    EXPECT_EQ(backoff.entries().value(card).failures, 8);
    nextRound(3599s);
    EXPECT_FALSE(backoff.shouldAttempt(card, blob));
    nextRound(1s);
    EXPECT_TRUE(backoff.shouldAttempt(card, blob));

    // A success removes the entry altogether, so a later failure would start counting from one.
    backoff.record(card, blob, FillResult::filled());
    EXPECT_TRUE(backoff.entries().isEmpty());
}

TEST_F(Backoff, AnEntryCountsOnlyForItsOwnBlob)
{
    backoff.record(card, blob, FillResult::downloadFailed(false));
    backoff.record(card, blob, FillResult::downloadFailed(false));
    EXPECT_FALSE(backoff.shouldAttempt(card, blob));
    const std::optional<QString> newBlob = QStringLiteral("blob-b");
    // A new blob id is treated as never tried, in the same round and despite the two failures of
    // the old blob.
    EXPECT_TRUE(backoff.shouldAttempt(card, newBlob));
    EXPECT_FALSE(backoff.lastTried(card, newBlob));
    EXPECT_TRUE(backoff.shouldAttempt(card, std::nullopt));

    // The result for the new blob replaces the old entry. Being dropped is not a failure, so the
    // count starts at zero, but the try itself is kept.
    backoff.record(card, newBlob, FillResult::dropped());
    EXPECT_EQ(backoff.entries().value(card).blobID, *newBlob);
    EXPECT_EQ(backoff.entries().value(card).failures, 0);
    // Without a blob there is nothing to wait for, so the entry is removed even though the result
    // is a failure.
    backoff.record(card, std::nullopt, FillResult::downloadFailed(false));
    EXPECT_TRUE(backoff.entries().isEmpty());
}

// ---------------------------------------------------------------------------------------

namespace {

// The fill passes of sync rounds against the fake backend.
class RoundFill : public BackendFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because `client()` below talks to the backend it starts.
        BackendFixture::SetUp();
        // The fake backend serves its downloads over plain HTTP on the loopback address, which is
        // refused unless allowed here. The setting is static, so `TearDown` takes it back for the
        // tests that follow.
        BlobURL::setLoopbackHTTPAllowed(true);
        backoff->now = [this] { return clock; };
        backoff->startRound();
        filler.emplace(store, std::make_shared<APIClientTransport>(client()), backoff);
    }
    void TearDown() override { BlobURL::setLoopbackHTTPAllowed(false); }

    // A waiting card created `minutesAgo` whose body is on the backend, or nowhere.
    std::shared_ptr<ClipCard> awaitingCard(const QString& body, int minutesAgo,
                                           bool onBackend = true)
    {
        auto card = insertCard(*context, folder, body, then);
        // A larger number makes an older card, and the pass takes newer cards first.
        card->setCreatedAt(then.addSecs(-60 * minutesAgo));
        card->setContent(QString());
        // The "missing-" id is one the backend never handed out, so asking for it fails for good
        // and not just for now.
        card->setBlobID(onBackend ? backend.addBlob(body.toUtf8())
                                  : QStringLiteral("missing-") + body);
        EXPECT_TRUE(store.save());
        return card;
    }
    // The blob ids asked for, in order.
    QStringList askedBlobs() const
    {
        QStringList out;
        // A path such as /v1/blobs/ID splits at the slashes into an empty part, "v1", "blobs" and
        // the id, hence section 3. Downloads use another path and are not counted here.
        for (const auto& request : backend.requests(QStringLiteral("/v1/blobs/")))
            out.append(request.path.section(QLatin1Char('/'), 3, 3));
        return out;
    }
    void nextRound(std::chrono::seconds later = 1s)
    {
        clock += later;
        backoff->startRound();
    }

    std::unique_ptr<ModelContext> context = memoryContext();
    ClipLocalStore store{*context, ImageStore(makeTempDir(QStringLiteral("blobs")))};
    std::shared_ptr<Folder> folder = insertFolder(*context, QStringLiteral("Inbox"));
    // Shared with the filler, so the tests can read the entries and the fetch count that the
    // filler leaves behind.
    std::shared_ptr<DeferredTextBackoff> backoff = std::make_shared<DeferredTextBackoff>();
    DeferredTextBackoff::Clock::time_point clock{};
    // Made once the backend listens.
    std::optional<DeferredTextFill> filler;
};

} // namespace

TEST_F(RoundFill, APassFetchesFiveNeverTriedFirstNewestFirst)
{
    // Card i is 10 × i minutes old, so the list runs from newest to oldest.
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 0; i < 7; ++i)
        cards.append(awaitingCard(QStringLiteral("body %1").arg(i), 10 * i));
    // The two newest were tried in an earlier round and failed for a passing reason.
    backoff->record(cards[0]->id(), cards[0]->blobID(), FillResult::downloadFailed(true));
    backoff->record(cards[1]->id(), cards[1]->blobID(), FillResult::downloadFailed(true));
    nextRound();

    SyncLogCapture log;
    await(finished(filler->fillPending()));
    QStringList expected;
    // Seven cards wait and five fetches are allowed. The five never tried come first although
    // cards 0 and 1 are newer, so recent cards that keep failing cannot crowd out the rest.
    for (int i : {2, 3, 4, 5, 6})
        expected.append(*cards[i]->blobID());
    EXPECT_EQ(askedBlobs(), expected);
    for (int i : {2, 3, 4, 5, 6})
        EXPECT_EQ(cards[i]->content(), QStringLiteral("body %1").arg(i));
    EXPECT_EQ(log.containing(QStringLiteral("deferred text content: fetched 5 of 5")).size(), 1);
    EXPECT_EQ(backoff->fetchesThisRound(), 5);

    // The budget is spent: nothing more this round, and no log line for nothing.
    log.clear();
    backend.clearRequests();
    await(finished(filler->fillPending()));
    EXPECT_TRUE(askedBlobs().isEmpty());
    EXPECT_TRUE(log.messages().isEmpty());

    nextRound();
    await(finished(filler->fillPending()));
    // The new round has a new budget, and only the two cards tried earlier are left, again newest
    // first. Their success also clears their entries.
    EXPECT_EQ(askedBlobs(), (QStringList{*cards[0]->blobID(), *cards[1]->blobID()}));
    EXPECT_TRUE(backoff->entries().isEmpty());
}

TEST_F(RoundFill, ATransientFailureIsRetriedNextRoundNeverTwiceInOne)
{
    auto card = awaitingCard(QStringLiteral("body"), 1);
    // The fault is used up by the first request, so the request in the next round gets the real
    // body.
    backend.injectFault(Fault::answer("GET", QStringLiteral("/v1/blobs/"), 503,
                                      errorEnvelope(QStringLiteral("unavailable"))));
    await(finished(filler->fillPending()));
    await(finished(filler->fillPending()));
    // Two passes ran, but the second one skipped the card because it had been tried in this round.
    EXPECT_EQ(askedBlobs().size(), 1);
    EXPECT_TRUE(card->isAwaitingContent());

    nextRound();
    await(finished(filler->fillPending()));
    EXPECT_EQ(askedBlobs().size(), 2);
    EXPECT_EQ(card->content(), QStringLiteral("body"));
}

TEST_F(RoundFill, ABlobTheServerDoesNotHaveWaitsLongerAfterEachFailure)
{
    auto card = awaitingCard(QStringLiteral("lost"), 1, false);
    await(finished(filler->fillPending()));
    // One second is enough after the first failure, which carries no wait; the second failure then
    // starts one of 60 s.
    nextRound();
    await(finished(filler->fillPending()));
    EXPECT_EQ(askedBlobs().size(), 2);
    EXPECT_EQ(backoff->entries().value(card->id()).failures, 2);
    // At 59 s the pass leaves the card alone, so the count of requests stays at two. The following
    // second completes the 60.
    nextRound(59s);
    await(finished(filler->fillPending()));
    EXPECT_EQ(askedBlobs().size(), 2);
    nextRound(1s);
    await(finished(filler->fillPending()));
    EXPECT_EQ(askedBlobs().size(), 3);

    // Once the card no longer waits, its entry goes.
    card->setBlobID(std::nullopt);
    ASSERT_TRUE(store.save());
    nextRound();
    await(finished(filler->fillPending()));
    EXPECT_TRUE(backoff->entries().isEmpty());
}

TEST_F(RoundFill, ThePusherFetchesThreeAndLeavesTwoForThePass)
{
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 0; i < 6; ++i)
        cards.append(awaitingCard(QStringLiteral("body %1").arg(i), i));

    // Its content is present, so the push may go ahead without a fetch. The count of three further
    // down shows that it used none of the budget.
    auto present = insertCard(*context, folder, QStringLiteral("plain"), then);
    EXPECT_TRUE(await(filler->prepareForPush(present)));

    SyncLogCapture log;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(await(filler->prepareForPush(cards[i]))) << i;
    // The fourth card is refused without a request: the pusher may use three of the five fetches,
    // so that pushing cannot starve the pass.
    EXPECT_FALSE(await(filler->prepareForPush(cards[3])));
    EXPECT_EQ(askedBlobs().size(), 3);
    EXPECT_EQ(
        log.containing(QStringLiteral("push deferred: clip content not downloaded yet")).size(), 1);

    // The pass gets the remaining 5 − 3 = 2 fetches, which leaves one of the six cards waiting.
    await(finished(filler->fillPending()));
    EXPECT_EQ(askedBlobs().size(), 5);
    EXPECT_EQ(backoff->fetchesThisRound(), 5);
    int waiting = 0;
    for (const auto& card : cards)
        waiting += card->isAwaitingContent() ? 1 : 0;
    EXPECT_EQ(waiting, 1);
}

TEST_F(RoundFill, APushOfACardWhoseBodyCannotBeHadIsDeferred)
{
    auto card = awaitingCard(QStringLiteral("lost"), 1, false);
    SyncLogCapture log;
    EXPECT_FALSE(await(filler->prepareForPush(card)));
    // A single failure carries no wait of its own, so what holds back the next ask is the rule of
    // one try per round.
    EXPECT_EQ(backoff->entries().value(card->id()).failures, 1);
    // Tried once this round: the next ask defers without a fetch.
    EXPECT_FALSE(await(filler->prepareForPush(card)));
    EXPECT_EQ(askedBlobs().size(), 1);
    // Both refusals are logged, including the one that made no request.
    EXPECT_EQ(log.containing(QStringLiteral("push deferred")).size(), 2);
}

TEST_F(RoundFill, AHostileBlobServerNeverFillsABodyWithPartOfIt)
{
    const QByteArray body(4000, 'b');
    struct Case {
        const char* name;
        std::function<Fault(const QString& path)> fault;
        int failures;
    };
    // A body that ends early or a lost connection may work next time and adds no failure. A body
    // over the cap would be too large again, so it counts as a lasting one.
    const Case cases[] = {
        {"shorter than its Content-Length",
         [&](const QString& path) { return Fault::cutBody("GET", path, body, 1000); }, 0},
        {"stops halfway after a slow start",
         [&](const QString& path) { return Fault::cutBody("GET", path, body, 3000, 300); }, 0},
        {"connection dropped",
         [](const QString& path) { return Fault::dropConnection("GET", path); }, 0},
        {"past the blob cap",
         [](const QString& path) {
             // One byte over the limit is the smallest body that has to be refused.
             return Fault::answer("GET", path, 200, QByteArray(http::maxBlobBodyBytes + 1, 'x'),
                                  "application/octet-stream");
         },
         1},
    };
    for (const Case& c : cases) {
        auto card = awaitingCard(QString::fromLatin1(body), 1);
        // Every download of this blob, also the client's own retry on a new connection.
        Fault fault = c.fault(QStringLiteral("/download/") + *card->blobID());
        fault.times = -1;
        backend.injectFault(fault);
        await(finished(filler->fillPending()));
        EXPECT_TRUE(card->isAwaitingContent()) << c.name;
        EXPECT_EQ(backoff->entries().value(card->id()).failures, c.failures) << c.name;
        // The card is done with either way, so the next case starts from a clean round.
        card->setBlobID(std::nullopt);
        ASSERT_TRUE(store.save());
        nextRound();
    }
}

// Two devices through the fake backend: a text too long to travel inline reaches the
// second device as a blob, and the pass that pulled it fills it in.
TEST_F(RoundFill, APassFillsTheBodiesItsPullCouldNotBringAlong)
{
    // One byte per letter makes this 70,000 bytes, above the 65,536 that may travel inline, so the
    // text has to go through a blob.
    const QString longText(70'000, QLatin1Char('w'));
    auto sender = memoryContext();
    ClipLocalStore senderStore{*sender, ImageStore(makeTempDir(QStringLiteral("sender")))};
    auto senderFolder = Folder::make(QStringLiteral("Shared"), 0);
    // Folder and card are both marked for sending, since the receiving side needs the folder the
    // card belongs to.
    senderFolder->setNeedsSync(true);
    ASSERT_TRUE(sender->insert(senderFolder));
    auto sent = ClipCard::make(QStringLiteral("t"), longText, ClipType::text, senderFolder);
    sent->setNeedsSync(true);
    ASSERT_TRUE(sender->insert(sent));
    ASSERT_TRUE(senderStore.save());
    MemoryDefaultsSuite senderProgress;
    SyncPass sending(senderStore, std::make_shared<APIClientTransport>(client()), senderProgress,
                     {}, deviceID);
    // The sending pass has to finish first, or the receiving one would find nothing to pull.
    ASSERT_EQ(await(sending.run({})), SyncStepResult{});

    MemoryDefaultsSuite progress;
    auto transport = std::make_shared<APIClientTransport>(client());
    SyncPass receiving(store, transport, progress, {}, deviceID);
    // Connects the fill to the pass. The test never calls `fillPending`, so the body can only come
    // in through these hooks.
    receiving.setHooks(DeferredTextFill::passHooks(store, transport));
    // Forgets the sender's requests, so the count at the end covers the receiving pass alone.
    backend.clearRequests();
    ASSERT_EQ(await(receiving.run({})), SyncStepResult{});
    auto received = *store.clip(sent->id());
    ASSERT_TRUE(received);
    // The full length is compared, so a text that was cut or only previewed would not pass.
    EXPECT_EQ(received->content(), longText);
    EXPECT_EQ(askedBlobs().size(), 1);
}
