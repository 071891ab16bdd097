/*
 * Runs the push half of the sync, and then whole passes, against a test backend with an in-memory
 * store, and checks what is sent, in what order, and what the local records look like afterwards.
 * The `Push` fixture puts dirty or already known records into the store, and a transport that
 * lists each operation lies between the pusher and the backend. Tests make the backend refuse,
 * drop or delete, then compare the step result, the dirty flags and the operation list. `Pass`
 * builds on `Push` and calls `run`, where a push is followed by a pull and sometimes preceded by a
 * catch-up pull. The parameterized tests at the end cover cards in a folder that another device
 * has deleted.
 */
#include "SyncPass.h"

#include "AppGroup.h"
#include "AwaitTask.h"
#include "BackendFixture.h"
#include "ClipCard.h"
#include "DefaultsSuite.h"
#include "ExtensionPreferences.h"
#include "Folder.h"
#include "GuiThreadGuard.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "StarterFolders.h"
#include "SyncErrorCode.h"
#include "SyncProgress.h"
#include "SyncTestDoubles.h"
#include "TestSupport.h"
#include "UuidText.h"
#include "support/MemoryStore.h"

#include <QJsonArray>

using namespace pinora;
using namespace pinora::testing;

namespace {

// The clock is fixed, and the pass reads it through `setNow`. Ages and edit times written as
// offsets from it are therefore exact to the second, which the boundary cases further down depend
// on.
const QDateTime now =
    QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);

QByteArray failure(const QString& code)
{
    return errorEnvelope(code);
}

// Local records and the backend are separate here: `folder` and `card` write to the store alone,
// while `serverFolder` also puts its record on the backend. Nothing moves between the two until a
// test calls `push`, runs the pass or uses the transport itself.
class Push : public BackendFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because `client()` is used on the next line.
        BackendFixture::SetUp();
        transport = std::make_shared<InterceptingTransport>(client());
        pass = std::make_unique<SyncPass>(
            store, transport, progress,
            [this](const APIError& error) { maintenanceCalls.append(error.code); }, deviceID);
        pass->setNow([] { return now; });
        // A full pull one minute ago counts as recent, so `run` starts with the push. Tests that
        // want the catch-up pull first overwrite this date.
        SyncProgress::setLastSuccessfulSyncDate(progress, now.addSecs(-60));
    }

    // `serverKnown` sets the local flag and sends nothing. The folder is saved dirty, so the next
    // push picks it up.
    std::shared_ptr<Folder> folder(const QString& name, bool serverKnown = false,
                                   qint64 sortOrder = 0)
    {
        auto made = Folder::make(name, sortOrder);
        made->setServerKnown(serverKnown);
        made->setNeedsSync(true);
        made->setUpdatedAt(now);
        EXPECT_TRUE(context->insert(made).ok());
        EXPECT_TRUE(context->save().ok());
        return made;
    }
    // The upsert goes through the same transport as the pusher's requests and so ends up in
    // `operations`. Tests that compare the whole list after calling this clear it first.
    std::shared_ptr<Folder> serverFolder(const QString& name, qint64 sortOrder = 0)
    {
        auto made = folder(name, true, sortOrder);
        const FolderUpsertDTO body{name, sortOrder, now, now};
        EXPECT_TRUE(await(transport->upsertFolder(made->id(), body, {})));
        // The folder was saved dirty by `folder`. With the backend holding the same name, order
        // and dates, the flag is cleared so that a later push does not send it again.
        made->setNeedsSync(false);
        EXPECT_TRUE(context->save().ok());
        return made;
    }
    // The card is saved dirty with the title "t" and a change date of `now`. Tests that need an
    // older version or another state change it afterwards and save again.
    std::shared_ptr<ClipCard> card(const std::shared_ptr<Folder>& in, const QString& content,
                                   ClipType type = ClipType::text)
    {
        auto made = ClipCard::make(QStringLiteral("t"), content, type, in);
        made->setNeedsSync(true);
        made->setUpdatedAt(now);
        EXPECT_TRUE(context->insert(made).ok());
        EXPECT_TRUE(context->save().ok());
        return made;
    }
    // Runs the push step alone, so whatever changes in the store after this call came from answers
    // to the push and not from a pull.
    SyncStepResult push() { return await(pass->pusher().push()); }
    int count(const QString& operation) const { return transport->operations.count(operation); }

    // Members are initialized in the order they are declared, and `store` is built from
    // `*context`, so `context` has to stay above it.
    std::unique_ptr<ModelContext> context = memoryContext();
    ClipLocalStore store{*context, ImageStore(makeTempDir(QStringLiteral("blobs")))};
    MemoryDefaultsSuite progress;
    std::shared_ptr<InterceptingTransport> transport;
    std::unique_ptr<SyncPass> pass;
    // Holds the code of each error the pass hands to its callback, in order, so a test can check
    // both that it was called and how often.
    QStringList maintenanceCalls;
};

} // namespace

TEST_F(Push, NothingDirtySendsNothing)
{
    // A default result carries no code and asks for no retry. Comparing with it checks both fields
    // at once.
    EXPECT_EQ(push(), SyncStepResult{});
    EXPECT_TRUE(transport->operations.isEmpty());
}

TEST_F(Push, FoldersThenCardsReachTheBackendAndAreAcknowledged)
{
    auto work = folder(QStringLiteral("Work"));
    auto note = card(work, QStringLiteral("hello"));
    EXPECT_EQ(push(), SyncStepResult{});
    // The whole list is compared, so the order counts too: the card names its folder by id, and
    // the folder has to be on the backend before it.
    EXPECT_EQ(transport->operations, (QStringList{"upsertFolder", "upsertClip"}));
    EXPECT_TRUE(work->serverKnown());
    EXPECT_FALSE(work->needsSync());
    EXPECT_TRUE(note->serverKnown());
    EXPECT_FALSE(note->needsSync());
    const auto stored = backend.clip(note->id().toString(QUuid::WithoutBraces));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("folderId").toString(), work->id().toString(QUuid::WithoutBraces));
}

TEST_F(Push, ANewFolderThatFailsToArriveHoldsBackItsCards)
{
    auto work = folder(QStringLiteral("Work"));
    auto note = card(work, QStringLiteral("hello"));
    // The network layer sends a request again once when a kept connection drops.
    Fault dropped = Fault::dropConnection("PUT", QStringLiteral("/v1/folders"));
    // Two drops use up the first send and its repeat. With one drop the repeat would get through,
    // and the push would go on to the card.
    dropped.times = 2;
    backend.injectFault(dropped);
    const SyncStepResult result = push();
    EXPECT_TRUE(result.retry);
    EXPECT_TRUE(work->needsSync());
    // No answer came, so the folder may or may not have arrived. The mark keeps that doubt on
    // record, while the dirty flag makes the folder go out again.
    EXPECT_TRUE(work->pushAttempted());
    // The card is held back in this push because its folder has not been acknowledged. It stays
    // dirty and waits for a later one.
    EXPECT_EQ(count(QStringLiteral("upsertClip")), 0);
    EXPECT_TRUE(note->needsSync());
}

TEST_F(Push, AFolderRenamedInFlightIsSentAgainButKnown)
{
    auto work = folder(QStringLiteral("Work"));
    // The rename lands while the request is on its way, with a change date 5 seconds past the
    // version being sent. The answer proves that the server has the folder, but not the new name,
    // so `serverKnown` is set and the dirty flag stays.
    transport->beforeRequest = [&](const QString& operation, const QUuid&) {
        if (operation == QLatin1String("upsertFolder")) {
            work->setName(QStringLiteral("Projects"));
            work->setUpdatedAt(now.addSecs(5));
        }
    };
    push();
    EXPECT_TRUE(work->serverKnown());
    EXPECT_TRUE(work->needsSync());
    EXPECT_EQ(work->name(), QStringLiteral("Projects"));
}

TEST_F(Push, AnAnswerThatTheFolderIsDeletedRemovesItWithItsCards)
{
    auto work = serverFolder(QStringLiteral("Work"));
    auto note = card(work, QStringLiteral("hello"));
    // The card is made to look pushed and unchanged without being sent. A card in that state goes
    // with its folder, whereas cards the server never had are kept, as a later test shows.
    note->setNeedsSync(false);
    note->setServerKnown(true);
    ASSERT_TRUE(await(transport->deleteFolder(work->id(), now.addSecs(1), {})));
    work->setName(QStringLiteral("Renamed"));
    // The rename is 9 seconds newer than the deletion, and the deletion still wins: a deleted
    // folder does not come back through a later edit.
    work->setUpdatedAt(now.addSecs(10));
    work->setNeedsSync(true);
    ASSERT_TRUE(context->save().ok());
    push();
    // The inner value is the record, or null when there is none, so this checks that the row is
    // gone and not merely marked as deleted.
    EXPECT_FALSE(*store.folder(work->id()));
    EXPECT_FALSE(*store.clip(note->id()));
}

TEST_F(Push, TheServersNewerVersionWinsOverAStaleWrite)
{
    auto work = serverFolder(QStringLiteral("Work"));
    auto note = card(work, QStringLiteral("old"));
    ClipUpsertDTO newer;
    newer.folderId = work->id().toString(QUuid::WithoutBraces);
    newer.createdAt = now;
    // The server's version is 30 seconds newer than the local card, which was changed at `now`.
    // The push sends the older one, gets the newer one back and stores it, with no pull involved.
    newer.updatedAt = now.addSecs(30);
    newer.deviceId = deviceID;
    newer.primaryType = QStringLiteral("text");
    newer.title = QStringLiteral("other device");
    newer.sortKey = QStringLiteral("m");
    newer.canonicalMime = QStringLiteral("text/plain");
    newer.contentInline = QByteArray("newer");
    ASSERT_TRUE(await(transport->upsertClip(note->id(), newer, {})));
    EXPECT_EQ(push(), SyncStepResult{});
    EXPECT_EQ(note->content(), QStringLiteral("newer"));
    EXPECT_FALSE(note->needsSync());
    EXPECT_EQ(backend.clip(note->id().toString(QUuid::WithoutBraces))->value("title").toString(),
              QStringLiteral("other device"));
}

// The code decides two separate things: whether the folder stays dirty and whether a retry is
// asked for. A folder that fails validation would fail again unchanged, so its flag is cleared.
// Rate limits and an unavailable server keep the flag and ask for a retry. An unknown code keeps
// the flag but asks for none.
TEST_F(Push, RefusedFolderUpsertsByCode)
{
    struct Case {
        int status;
        QString code;
        bool staysDirty;
        bool retry;
    };
    const QList<Case> cases{
        {400, QStringLiteral("validation_failed"), false, false},
        {429, QStringLiteral("rate_limited"), true, true},
        {503, QStringLiteral("unavailable"), true, true},
        {404, QStringLiteral("teapot"), true, false},
    };
    for (const Case& c : cases) {
        auto work = folder(c.code);
        backend.injectFault(
            Fault::answer("PUT", QStringLiteral("/v1/folders"), c.status, failure(c.code)));
        const SyncStepResult result = push();
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.retry, c.retry) << qPrintable(c.code);
        EXPECT_EQ(work->needsSync(), c.staysDirty) << qPrintable(c.code);
        // Two of the three codes that keep the folder dirty are followed by another case. The
        // fault names no particular folder, so a leftover dirty one could take the answer meant
        // for the next case.
        work->setNeedsSync(false);
        ASSERT_TRUE(context->save().ok());
    }
}

TEST_F(Push, MaintenanceStopsThePushAtTheFirstAnswer)
{
    auto a = folder(QStringLiteral("A"));
    folder(QStringLiteral("B"));
    auto known = serverFolder(QStringLiteral("Known"));
    card(known, QStringLiteral("waiting"));
    // `serverFolder` has already sent an upsert of its own, which would otherwise count as part of
    // this push.
    transport->operations.clear();
    backend.setMaintenance(true);
    // Unlike the `unavailable` code above, maintenance does not ask for a retry. It is reported
    // through the callback, once, although a second folder and a card were still waiting.
    EXPECT_EQ(push(), (SyncStepResult{APIError::maintenanceCode, false}));
    EXPECT_EQ(maintenanceCalls, QStringList{APIError::maintenanceCode});
    EXPECT_EQ(transport->operations, QStringList{"upsertFolder"});
}

// None of these cards gets as far as an upsert. The first three lose their dirty flag, since
// sending them unchanged would end the same way. The last one keeps it, because its text may still
// be downloaded and the card can then go out.
TEST_F(Push, CardsRefusedBeforeSendingAreNotRetriedUntilTheyChange)
{
    auto work = serverFolder(QStringLiteral("Work"));
    struct Case {
        QString name;
        std::function<std::shared_ptr<ClipCard>()> make;
        QString code;
        bool staysDirty;
    };
    const QList<Case> cases{
        {"too large",
         [&] {
             // The text is 25 × 1'048'576 + 1 = 26'214'401 bytes in UTF-8, one byte over 25 MiB,
             // and saving it takes long. The allowance ends when this lambda returns, so the push
             // that follows runs without it.
             const GuiThreadGuard::AllowLongStatements filling;
             return card(work, QString(26'214'401, QLatin1Char('x')));
         },
         QStringLiteral("payload_too_large"), false},
        {"image without file or blob", [&] { return card(work, QString(), ClipType::image); },
         QStringLiteral("missing_local_image"), false},
        {"no folder",
         [&] {
             // The helper saves the card with a folder, so the link and the stored id both have to
             // be cleared to leave a card that belongs nowhere.
             auto loose = card(work, QStringLiteral("x"));
             loose->setFolder(nullptr);
             loose->setFolderID(std::nullopt);
             EXPECT_TRUE(context->save().ok());
             return loose;
         },
         QStringLiteral("validation_failed"), false},
        {"text only on the server",
         [&] {
             // Empty content together with a blob id means that the text exists but is not on this
             // device. Sending the card as it is would put an empty text in its place.
             auto waiting = card(work, QString());
             waiting->setBlobID(QStringLiteral("blob-elsewhere"));
             EXPECT_TRUE(context->save().ok());
             return waiting;
         },
         QStringLiteral("content_not_downloaded"), true},
    };
    for (const Case& c : cases) {
        auto refused = c.make();
        transport->operations.clear();
        const SyncStepResult result = push();
        EXPECT_EQ(result.code, c.code) << qPrintable(c.name);
        EXPECT_FALSE(result.retry) << qPrintable(c.name);
        EXPECT_EQ(refused->needsSync(), c.staysDirty) << qPrintable(c.name);
        EXPECT_EQ(count(QStringLiteral("upsertClip")), 0) << qPrintable(c.name);
        refused->setNeedsSync(false);
        ASSERT_TRUE(context->save().ok());
    }
}

TEST_F(Push, ContentPlacementAtTheInlineLimitAndDedupTickets)
{
    auto work = serverFolder(QStringLiteral("Work"));
    // 65'536 bytes, exactly 64 KiB, still travel inside the card's own request, so no blob is
    // created. One byte more, as in `big` below, takes the blob route.
    auto atLimit = card(work, QString(65'536, QLatin1Char('a')));
    push();
    EXPECT_EQ(count(QStringLiteral("createBlob")), 0);
    EXPECT_FALSE(atLimit->needsSync());

    const QString big(65'537, QLatin1Char('b'));
    auto first = card(work, big);
    transport->operations.clear();
    push();
    EXPECT_EQ(transport->operations, (QStringList{"createBlob", "uploadBlob", "upsertClip"}));
    EXPECT_TRUE(first->blobID());
    EXPECT_FALSE(first->needsSync());

    // The same bytes again: the backend already has them.
    auto second = card(work, big);
    transport->operations.clear();
    push();
    // The backend is still asked for a blob, but its answer makes the upload unnecessary. Both
    // cards end up with the same blob id.
    EXPECT_EQ(transport->operations, (QStringList{"createBlob", "upsertClip"}));
    EXPECT_EQ(second->blobID(), first->blobID());
}

TEST_F(Push, ACardWhoseBlobIsNotReadyForgetsItAndStaysDirty)
{
    auto work = serverFolder(QStringLiteral("Work"));
    // 70'000 bytes are over the inline limit, so the card's upsert refers to a blob and can be
    // refused because of it.
    auto note = card(work, QString(70'000, QLatin1Char('c')));
    backend.injectFault(Fault::answer("PUT", QStringLiteral("/v1/clips"), 409,
                                      failure(QStringLiteral("blob_not_ready"))));
    const SyncStepResult result = push();
    EXPECT_EQ(result, (SyncStepResult{QStringLiteral("blob_not_ready"), true}));
    // With the id dropped, the next push starts again by creating the blob instead of naming the
    // one that was refused.
    EXPECT_FALSE(note->blobID());
    EXPECT_TRUE(note->needsSync());
}

TEST_F(Push, DeletionsOfCardsAndFolders)
{
    auto work = serverFolder(QStringLiteral("Work"));
    auto gone = card(work, QStringLiteral("gone"));
    auto never = card(work, QStringLiteral("never sent"));
    auto missing = card(work, QStringLiteral("missing"));
    push();
    // The push above did send this card, so its flags are set back by hand. `pushAttempted` has to
    // go too, because a card that may have reached the server counts as possibly being there.
    never->setNeedsSync(true);
    never->setServerKnown(false);
    never->setPushAttempted(false);
    missing->setServerKnown(true);
    for (const auto& c : {gone, never, missing}) {
        c->setDeletedAt(now.addSecs(2));
        c->setUpdatedAt(now.addSecs(2));
        c->setNeedsSync(true);
    }
    ASSERT_TRUE(context->save().ok());
    backend.injectFault(Fault::answer(
        "DELETE", QStringLiteral("/v1/clips/") + missing->id().toString(QUuid::WithoutBraces), 404,
        failure(QStringLiteral("not_found"))));
    transport->operations.clear();
    push();
    // `gone` and `missing` are each asked about, while `never` is removed locally without a
    // request. The 404 for `missing` counts as done, since the card is not on the server either
    // way.
    EXPECT_EQ(count(QStringLiteral("deleteClip")), 2);
    for (const auto& c : {gone, never, missing})
        EXPECT_FALSE(*store.clip(c->id()));
    // The backend keeps a deleted card as a record with a deletion date, so the check is for that
    // field and not for a missing card.
    EXPECT_TRUE(backend.clip(gone->id().toString(QUuid::WithoutBraces))->contains("deletedAt"));

    // A card of a folder being deleted goes with the folder, not on its own.
    auto doomed = card(work, QStringLiteral("doomed"));
    // The card has to be on the server before it is deleted. Otherwise the lack of a `deleteClip`
    // below would show nothing, as a card never sent causes no such request anyway.
    push();
    work->setDeletedAt(now.addSecs(3));
    work->setUpdatedAt(now.addSecs(3));
    work->setNeedsSync(true);
    doomed->setDeletedAt(now.addSecs(3));
    doomed->setUpdatedAt(now.addSecs(3));
    doomed->setNeedsSync(true);
    ASSERT_TRUE(context->save().ok());
    transport->operations.clear();
    push();
    EXPECT_EQ(transport->operations, QStringList{"deleteFolder"});
    EXPECT_FALSE(*store.folder(work->id()));
    EXPECT_FALSE(*store.clip(doomed->id()));
}

// The same code that clears the dirty flag on a refused upsert leaves it set here. A deletion
// given up locally would leave the folder on the server.
TEST_F(Push, ARefusedDeletionOtherThanNotFoundStaysForTheNextPass)
{
    auto work = serverFolder(QStringLiteral("Work"));
    work->setDeletedAt(now.addSecs(2));
    work->setUpdatedAt(now.addSecs(2));
    work->setNeedsSync(true);
    ASSERT_TRUE(context->save().ok());
    backend.injectFault(Fault::answer("DELETE", QStringLiteral("/v1/folders"), 400,
                                      failure(QStringLiteral("validation_failed"))));
    push();
    ASSERT_TRUE(*store.folder(work->id()));
    EXPECT_TRUE(work->needsSync());
    // The injected answer was used up by the first push, so this one reaches the backend and the
    // folder is removed.
    push();
    EXPECT_FALSE(*store.folder(work->id()));
}

TEST_F(Push, FolderNamesGoOutInTheirWireForm)
{
    auto blank = folder(QString());
    // Each of these characters takes two bytes in UTF-8, so the name is 1'200 bytes long. Cutting
    // it at 512 characters would still leave 1'024 bytes.
    auto longName = folder(QString(600, QChar(0x00E9)));
    push();
    EXPECT_EQ(backend.folder(blank->id().toString(QUuid::WithoutBraces))->value("name").toString(),
              QStringLiteral("Folder"));
    const QString sent =
        backend.folder(longName->id().toString(QUuid::WithoutBraces))->value("name").toString();
    EXPECT_LE(sent.toUtf8().size(), 512);
    // The lower bound shows that the name is cut close to the limit and not far below it.
    EXPECT_GT(sent.toUtf8().size(), 500);
}

// --- The pass ---

class Pass : public Push {
protected:
    // Keeps the page requests and the upserts in the order they were sent and leaves out the rest,
    // so a test can compare how pulls and pushes follow each other.
    QStringList pulls() const
    {
        QStringList out;
        for (const QString& operation : transport->operations) {
            if (operation == QLatin1String("syncPage") ||
                operation.startsWith(QLatin1String("upsert")))
                out.append(operation);
        }
        return out;
    }
};

TEST_F(Pass, CatchUpPullOnlyWhenTheLastFullPullIsMissingOrOlderThanTwentyFiveDays)
{
    folder(QStringLiteral("Work"));
    struct Case {
        std::optional<qint64> age;
        bool catchUp;
    };
    // 25 days are 25 × 86'400 = 2'160'000 seconds. Exactly that age still counts as recent, and
    // one second more does not. An age of -3'600 puts the date an hour after `now`, which does not
    // cause a catch-up either.
    for (const Case& c : {Case{std::nullopt, true}, Case{2'160'000, false}, Case{2'160'001, true},
                          Case{-3600, false}}) {
        SyncProgress::setLastSuccessfulSyncDate(
            progress, c.age ? std::optional(now.addSecs(-*c.age)) : std::nullopt);
        transport->operations.clear();
        EXPECT_EQ(await(pass->run({})), SyncStepResult{});
        // The pull at the end of the pass asks for one page here, and the catch-up pull before the
        // push adds another.
        EXPECT_EQ(count(QStringLiteral("syncPage")), c.catchUp ? 2 : 1) << (c.age ? *c.age : -1);
    }
}

TEST_F(Pass, AFailedCatchUpPullLeavesNoTraceWhenTheRestSucceeds)
{
    SyncProgress::setLastSuccessfulSyncDate(progress, std::nullopt);
    Fault dropped = Fault::dropConnection("GET", QStringLiteral("/v1/sync"));
    // Both drops fall on the catch-up pull, on its first send and its repeat, so the pull after
    // the push gets through. The repeat happens below the transport, which is why the failed pull
    // shows up once in the list.
    dropped.times = 2;
    backend.injectFault(dropped);
    folder(QStringLiteral("Work"));
    EXPECT_EQ(await(pass->run({})), SyncStepResult{});
    EXPECT_EQ(pulls(), (QStringList{"syncPage", "upsertFolder", "syncPage"}));
}

TEST_F(Pass, MaintenanceInThePushEndsThePassBeforeThePull)
{
    folder(QStringLiteral("Work"));
    backend.setMaintenance(true);
    EXPECT_EQ(await(pass->run({})), (SyncStepResult{APIError::maintenanceCode, false}));
    // The recent pull date from the set-up matters here: with a catch-up pull due, a page request
    // would come before the push.
    EXPECT_EQ(count(QStringLiteral("syncPage")), 0);
}

TEST_F(Pass, PullFailuresAreRetriedByStatusOrCode)
{
    struct Case {
        int status;
        QString code;
        bool retry;
    };
    // Either sign is enough for a retry: a 503 with an unknown code, or a known temporary code
    // with a 404. The third case has neither.
    for (const Case& c : {Case{503, QStringLiteral("whatever"), true},
                          Case{404, QStringLiteral("rate_limited"), true},
                          Case{404, QStringLiteral("not_found"), false}}) {
        backend.injectFault(
            Fault::answer("GET", QStringLiteral("/v1/sync"), c.status, failure(c.code)));
        EXPECT_EQ(await(pass->run({})), (SyncStepResult{c.code, c.retry})) << c.status;
    }
}

TEST_F(Pass, ThePullsCodeWinsWhenPushAndPullBothFail)
{
    folder(QStringLiteral("Work"));
    backend.injectFault(Fault::answer("PUT", QStringLiteral("/v1/folders"), 429,
                                      failure(QStringLiteral("rate_limited"))));
    backend.injectFault(
        Fault::answer("GET", QStringLiteral("/v1/sync"), 404, failure(QStringLiteral("gone"))));
    // The two fields come from different steps. The 404 with the code `gone` would not be retried
    // by itself, so the retry comes from the push's 429, while the code is the pull's.
    EXPECT_EQ(await(pass->run({})), (SyncStepResult{QStringLiteral("gone"), true}));
}

// A folder deleted on another device an hour before two cards were saved into it here: their
// push is refused, then the pull brings the deletion. The cards the server never had go to
// the folder new cards go to and reach the server there; the server's own card goes.
struct KeptCase {
    const char* name;
    // Where the main window is: the deleted folder, another one, or nowhere yet.
    enum class AppFolder { deleted, notes, none } appFolder;
    // When false, the deleted folder is the only one the test makes, so the kept cards need a new
    // folder to land in.
    bool otherFolders;
    // Empty: the name a new library's first folder has.
    QString landing;

    // GoogleTest finds this function through the type and prints the case's name in messages
    // instead of its raw bytes.
    friend void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }
};

class FolderDeletedElsewhere : public Pass, public ::testing::WithParamInterface<KeptCase> {
protected:
    void TearDown() override
    {
        // The setting is not part of the fixture and would carry over into later tests, so it is
        // removed whatever the case wrote.
        AppGroup::defaults().remove(ExtensionPreferences::appFolderKey);
        Pass::TearDown();
    }
};

TEST_P(FolderDeletedElsewhere, KeepsTheCardsOnlyThisDeviceHad)
{
    const KeptCase& c = GetParam();
    std::shared_ptr<Folder> notes;
    if (c.otherFolders) {
        serverFolder(QStringLiteral("Inbox"), 0);
        notes = serverFolder(QStringLiteral("Notes"), 1);
    }
    auto work = serverFolder(QStringLiteral("Work"), 2);
    auto known = card(work, QStringLiteral("on the server"));
    ASSERT_EQ(push(), SyncStepResult{});
    ASSERT_TRUE(known->serverKnown());
    // The deletion is made on the backend directly, so the local store still has the folder and
    // accepts the two cards that follow.
    ASSERT_TRUE(await(transport->deleteFolder(work->id(), now.addSecs(-3600), {})));
    auto first = card(work, QStringLiteral("first"));
    auto second = card(work, QStringLiteral("second"));
    // `notes` is null unless the other folders were made, and it is read here for
    // `AppFolder::notes` alone. A new case with that value therefore needs `otherFolders` set to
    // true.
    if (c.appFolder == KeptCase::AppFolder::none)
        AppGroup::defaults().remove(ExtensionPreferences::appFolderKey);
    else
        AppGroup::defaults().setString(
            ExtensionPreferences::appFolderKey,
            uuidText((c.appFolder == KeptCase::AppFolder::deleted ? work : notes)->id()));

    // The result is clean even though the cards are refused at first: the same run moves them and
    // sends them again, so no later pass is needed.
    EXPECT_EQ(await(pass->run({})), SyncStepResult{});

    EXPECT_FALSE(*store.folder(work->id()));
    EXPECT_FALSE(*store.clip(known->id()));
    const QString landing = c.landing.isEmpty() ? StarterFolders::folderNames().first() : c.landing;
    std::shared_ptr<Folder> kept;
    for (const auto& folder : Folder::live(*context)) {
        if (folder->name() == landing)
            kept = folder;
    }
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->serverKnown());
    EXPECT_TRUE(backend.folder(kept->id().toString(QUuid::WithoutBraces)));
    for (const auto& made : {first, second}) {
        const auto stored = *store.clip(made->id());
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->deletedAt());
        // These cards keep their ids and change folders, since the server has never seen them.
        // Cards it has already deleted need new ids, as the next test shows.
        EXPECT_EQ(stored->folderID(), kept->id());
        EXPECT_TRUE(stored->serverKnown());
        EXPECT_FALSE(stored->needsSync());
        const auto onServer = backend.clip(made->id().toString(QUuid::WithoutBraces));
        ASSERT_TRUE(onServer);
        EXPECT_FALSE(onServer->contains(QStringLiteral("deletedAt")));
        EXPECT_EQ(onServer->value("folderId").toString(),
                  kept->id().toString(QUuid::WithoutBraces));
    }
    // The puller reports which cards it kept and where they went. The server's own card is not
    // among them.
    const SyncPuller::KeptCards told = pass->puller().takeKeptCards();
    EXPECT_EQ(told.cards, (QSet<QUuid>{first->id(), second->id()}));
    EXPECT_EQ(told.folderName, landing);
}

// GoogleTest builds the test names from these strings, so they have to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pass, FolderDeletedElsewhere,
    ::testing::Values(
        KeptCase{"AppFolder", KeptCase::AppFolder::notes, true, QStringLiteral("Notes")},
        KeptCase{"AppFolderDeleted", KeptCase::AppFolder::deleted, true, QStringLiteral("Inbox")},
        KeptCase{"NoAppFolder", KeptCase::AppFolder::none, true, QStringLiteral("Inbox")},
        KeptCase{"NoFolderLeft", KeptCase::AppFolder::deleted, false, QString()}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// Cards the server had in a folder another device deleted an hour ago, changed here since
// or before, or not at all. A change made after the deletion reaches the server again in a
// new card, in the folder new cards go to, since the server never takes a deleted card
// back under its id; an image goes with image files of its own. The deletion wins over
// the others, and their files go with them. The deletion comes with the pull, or already
// in the answer to the push of the folder, renamed here meanwhile.
class ServerCardsOfAFolderDeletedElsewhere : public Pass,
                                             public ::testing::WithParamInterface<bool> {};

TEST_P(ServerCardsOfAFolderDeletedElsewhere, ThoseChangedHereAfterTheDeletionLiveOnAsNewCards)
{
    const bool folderRenamedHere = GetParam();
    struct Case {
        // The title the change gives the card.
        const char* name;
        ClipType type;
        // Since the card was pushed; none: not changed here.
        std::optional<qint64> changedAt;
        bool kept;
    };
    // Times are seconds from `now`: the cards are pushed with the date -10'000, and the folder is
    // deleted at -3'600. A change at 0 comes after the deletion and is kept, while one at -7'200
    // comes before it and is lost.
    const QList<Case> cases{
        {"changed after the deletion", ClipType::text, 0, true},
        {"image changed after the deletion", ClipType::image, 0, true},
        {"changed before the deletion", ClipType::text, -7200, false},
        {"image changed before the deletion", ClipType::image, -7200, false},
        {"not changed", ClipType::text, std::nullopt, false},
    };
    const QByteArray picture("picture bytes");
    const QByteArray thumbnail("thumbnail bytes");
    serverFolder(QStringLiteral("Inbox"), 0);
    auto work = serverFolder(QStringLiteral("Work"), 1);
    QList<std::shared_ptr<ClipCard>> cards;
    for (const Case& c : cases) {
        const bool image = c.type == ClipType::image;
        auto made = card(work, image ? QString() : QStringLiteral("pushed"), c.type);
        if (image) {
            // Image files are stored under the card's id, so the card has to exist first. They
            // have to be there before the push, which refuses an image with neither file nor blob.
            ASSERT_TRUE(store.images().store(picture, made->id(), BlobKind::original));
            ASSERT_TRUE(store.images().store(thumbnail, made->id(), BlobKind::thumbnail));
            made->setByteSize(picture.size());
        }
        // The helper dates the card at `now`. Without this, a change at -7'200 would be older than
        // the version already pushed.
        made->setUpdatedAt(now.addSecs(-10'000));
        ASSERT_TRUE(context->save().ok());
        cards.append(made);
    }
    ASSERT_EQ(push(), SyncStepResult{});
    ASSERT_TRUE(await(transport->deleteFolder(work->id(), now.addSecs(-3600), {})));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        if (!cases[i].changedAt)
            continue;
        // The title marks the change and is how the new card is found later, as its id is not
        // known in advance.
        cards[i]->setTitle(QString::fromLatin1(cases[i].name));
        cards[i]->setUpdatedAt(now.addSecs(*cases[i].changedAt));
        cards[i]->setNeedsSync(true);
    }
    if (folderRenamedHere) {
        // A dirty folder is sent in the push, so the deletion arrives with that answer instead of
        // with the pull. The rename is newer than the deletion and still does not save the folder.
        work->setName(QStringLiteral("Renamed"));
        work->setUpdatedAt(now);
        work->setNeedsSync(true);
    }
    ASSERT_TRUE(context->save().ok());
    // With no app folder set, the kept cards go to Inbox, the one folder left.
    AppGroup::defaults().remove(ExtensionPreferences::appFolderKey);

    EXPECT_EQ(await(pass->run({})), SyncStepResult{});

    EXPECT_FALSE(*store.folder(work->id()));
    std::shared_ptr<Folder> inbox;
    for (const auto& folder : Folder::live(*context)) {
        if (folder->name() == QLatin1String("Inbox"))
            inbox = folder;
    }
    ASSERT_TRUE(inbox);
    FetchDescriptor<ClipCard> live;
    live.predicate = CardKey::deletedAt.isNull();
    const auto stored = context->fetch(live);
    ASSERT_TRUE(stored);
    const SyncPuller::KeptCards told = pass->puller().takeKeptCards();
    QSet<QUuid> keptIDs;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const bool image = c.type == ClipType::image;
        EXPECT_FALSE(*store.clip(cards[i]->id()));
        // The old id loses its files even when the card lives on, because the copy has files under
        // its own id.
        EXPECT_FALSE(store.images().exists(cards[i]->id(), BlobKind::original));
        const auto original = backend.clip(cards[i]->id().toString(QUuid::WithoutBraces));
        ASSERT_TRUE(original);
        // The original stays deleted on the server in each case, including those where a new card
        // carries the change on.
        EXPECT_TRUE(original->contains(QStringLiteral("deletedAt")));
        std::shared_ptr<ClipCard> copy;
        for (const auto& found : *stored) {
            // The unchanged card still has the title "t", which differs from its case name, so it
            // could not be found here. The check on its old id above shows that it is gone.
            if (found->title() == QLatin1String(c.name))
                copy = found;
        }
        EXPECT_EQ(bool(copy), c.kept);
        if (!copy)
            continue;
        keptIDs.insert(copy->id());
        EXPECT_NE(copy->id(), cards[i]->id());
        EXPECT_EQ(copy->type(), c.type);
        EXPECT_EQ(copy->folderID(), inbox->id());
        EXPECT_TRUE(copy->serverKnown());
        EXPECT_FALSE(copy->needsSync());
        if (image) {
            EXPECT_EQ(store.images().data(copy->id(), BlobKind::original), picture);
            EXPECT_EQ(store.images().data(copy->id(), BlobKind::thumbnail), thumbnail);
        }
        const auto onServer = backend.clip(copy->id().toString(QUuid::WithoutBraces));
        ASSERT_TRUE(onServer);
        EXPECT_FALSE(onServer->contains(QStringLiteral("deletedAt")));
        EXPECT_EQ(onServer->value("folderId").toString(),
                  inbox->id().toString(QUuid::WithoutBraces));
        EXPECT_EQ(onServer->value("title").toString(), QLatin1String(c.name));
        // Text and picture are both small enough to travel inline, in base64. The text is still
        // "pushed", since the change touched the title alone.
        EXPECT_EQ(QByteArray::fromBase64(onServer->value("contentInline").toString().toLatin1()),
                  image ? picture : QByteArray("pushed"));
    }
    // The report names the new cards by their new ids, not the ones they replace.
    EXPECT_EQ(told.cards, keptIDs);
    EXPECT_EQ(told.folderName, QStringLiteral("Inbox"));
}

// False leaves the deletion to the pull, and true lets it arrive in the answer to the renamed
// folder. The outcome has to be the same both ways.
INSTANTIATE_TEST_SUITE_P(Pass, ServerCardsOfAFolderDeletedElsewhere, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FolderRenamedHere" : "Pulled");
                         });
