#include "SyncPass.h"

#include "AwaitTask.h"
#include "BackendFixture.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "GuiThreadGuard.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "StoreLease.h"
#include "SyncProgress.h"
#include "SyncTestDoubles.h"
#include "TestSupport.h"
#include "support/EventWaits.h"

#include <QThread>
#include <QTimer>

#include <atomic>

using namespace pinora;
using namespace pinora::testing;

namespace {

const QDateTime now =
    QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);

// The pusher over a store on disk. A second connection to the same file plays another
// process, and shows what a crash at any moment would leave behind.
class PushBatch : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        configuration.url = makeTempDir(QStringLiteral("store")) + QStringLiteral("/clips.store");
        auto container = ClipStore::makeContainer(configuration);
        ASSERT_TRUE(container);
        context = std::make_unique<ModelContext>(*container);
        auto otherContainer = ClipStore::makeContainer(configuration);
        ASSERT_TRUE(otherContainer);
        other = *otherContainer;
        store = std::make_unique<ClipLocalStore>(*context,
                                                 ImageStore(makeTempDir(QStringLiteral("blobs"))));
        transport = std::make_shared<InterceptingTransport>(client());
        pass = std::make_unique<SyncPass>(
            *store, transport, progress, [](const APIError&) {}, deviceID);
        pass->setNow([] { return now; });
        SyncProgress::setLastSuccessfulSyncDate(progress, now.addSecs(-60));

        folder = Folder::make(QStringLiteral("Work"), 0);
        folder->setServerKnown(true);
        ASSERT_TRUE(context->insert(folder).ok());
        ASSERT_TRUE(context->save().ok());
        ASSERT_TRUE(await(transport->upsertFolder(
            folder->id(), FolderUpsertDTO{QStringLiteral("Work"), 0, now, now}, {})));
    }

    QList<std::shared_ptr<ClipCard>> dirtyCards(int count)
    {
        QList<std::shared_ptr<ClipCard>> made;
        for (int i = 0; i < count; ++i) {
            auto card = ClipCard::make(QStringLiteral("t"), QStringLiteral("card %1").arg(i),
                                       ClipType::text, folder);
            card->setNeedsSync(true);
            card->setUpdatedAt(now);
            EXPECT_TRUE(context->insert(card).ok());
            made.append(card);
        }
        EXPECT_TRUE(context->save().ok());
        return made;
    }

    // The card as the file holds it now, read on a fresh context of the other connection.
    std::shared_ptr<ClipCard> stored(const QUuid& id) const
    {
        ModelContext reader(other);
        FetchDescriptor<ClipCard> byID;
        byID.predicate = CardKey::id == id;
        auto found = reader.fetch(byID);
        if (!found || found->isEmpty())
            return nullptr;
        return found->first();
    }
    qint64 storedCount(const QList<std::shared_ptr<ClipCard>>& cards,
                       const std::function<bool(const ClipCard&)>& test) const
    {
        return std::count_if(cards.begin(), cards.end(), [&](const auto& card) {
            const auto row = stored(card->id());
            return row && test(*row);
        });
    }

    // Edits the card as the user would, here or from another process, and saves.
    void edit(const std::shared_ptr<ClipCard>& card, bool elsewhere, const QString& text)
    {
        if (!elsewhere) {
            card->setContent(text);
            card->setUpdatedAt(now.addSecs(30));
            ASSERT_TRUE(context->save().ok());
            return;
        }
        ModelContext writer(other);
        FetchDescriptor<ClipCard> byID;
        byID.predicate = CardKey::id == card->id();
        auto row = writer.fetch(byID);
        ASSERT_TRUE(row && !row->isEmpty());
        row->first()->setContent(text);
        row->first()->setUpdatedAt(now.addSecs(30));
        // Another process's save is not announced in this one.
        const QSignalBlocker unannounced(&SaveNotifications::instance());
        ASSERT_TRUE(writer.save().ok());
    }

    QString serverContent(const QUuid& id) const
    {
        const auto clip = backend.clip(id.toString(QUuid::WithoutBraces));
        return clip ? QString::fromUtf8(QByteArray::fromBase64(
                          clip->value("contentInline").toString().toLatin1()))
                    : QString();
    }

    // Runs `hook` right before the upsert of the `index`-th card sent, counting from 0.
    void beforeUpsert(int index, std::function<void()> hook)
    {
        transport->beforeRequest = [this, index, hook, sent = std::make_shared<int>(0)](
                                       const QString& operation, const QUuid&) {
            if (operation == QLatin1String("upsertClip") && (*sent)++ == index)
                hook();
        };
    }

    SyncStepResult push(CancellationToken cancel = {})
    {
        return await(pass->pusher().push(cancel));
    }

    ModelConfiguration configuration;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<ModelContainer> other;
    std::unique_ptr<ClipLocalStore> store;
    MemoryDefaultsSuite progress;
    std::shared_ptr<InterceptingTransport> transport;
    std::unique_ptr<SyncPass> pass;
    std::shared_ptr<Folder> folder;
};

const auto acknowledged = [](const ClipCard& card) {
    return !card.needsSync() && card.serverKnown();
};
const auto marked = [](const ClipCard& card) { return card.pushAttempted(); };

} // namespace

// At every request, whatever a crash would leave is safe: each card sent or about to be sent
// is marked as maybe on the backend, and each card whose answer is not saved yet is still
// dirty, so it only goes out again. Answers are saved a batch at a time.
TEST_F(PushBatch, EveryCardIsMarkedBeforeItsBatchAndDirtyUntilItsAnswerIsSaved)
{
    const int batch = int(SyncPusher::pushBatchSize);
    const auto cards = dirtyCards(batch + 2);
    QList<std::pair<qint64, qint64>> seen;
    transport->beforeRequest = [&](const QString& operation, const QUuid&) {
        if (operation == QLatin1String("upsertClip"))
            seen.append({storedCount(cards, acknowledged), storedCount(cards, marked)});
    };
    EXPECT_EQ(push(), SyncStepResult{});
    ASSERT_EQ(seen.size(), cards.size());
    for (int k = 0; k < seen.size(); ++k) {
        const qint64 batchStart = k / batch * batch;
        EXPECT_EQ(seen[k].first, batchStart) << "request " << k;
        EXPECT_EQ(seen[k].second, std::min<qint64>(batchStart + batch, cards.size()))
            << "request " << k;
    }
    EXPECT_EQ(storedCount(cards, acknowledged), cards.size());
}

// Answers are applied later than they arrive; the comparison with the version sent is made
// then, against what the store holds, so no edit made meanwhile is taken for acknowledged.
TEST_F(PushBatch, AnEditMadeWhileItsAnswerWaitsKeepsTheCardDirty)
{
    struct Case {
        const char* name;
        int edited;
        // The edit is made right before the request of this card.
        int during;
        bool elsewhere;
        bool dirtyAfterPush;
    };
    const QList<Case> cases{
        {"answered card edited here", 0, 2, false, true},
        {"answered card edited by another process", 0, 2, true, true},
        {"card not yet sent edited here", 2, 0, false, false},
        {"card not yet sent edited by another process", 2, 0, true, true},
    };
    for (const Case& c : cases) {
        const auto cards = dirtyCards(3);
        const auto card = cards[c.edited];
        beforeUpsert(c.during, [&] { edit(card, c.elsewhere, QStringLiteral("edited")); });
        push();
        transport->beforeRequest = {};
        EXPECT_EQ(stored(card->id())->needsSync(), c.dirtyAfterPush) << c.name;
        EXPECT_TRUE(stored(card->id())->serverKnown()) << c.name;
        for (const auto& each : cards) {
            if (each != card) {
                EXPECT_TRUE(acknowledged(*stored(each->id()))) << c.name;
            }
        }
        // The next pass brings the edit to the server.
        EXPECT_EQ(push(), SyncStepResult{}) << c.name;
        EXPECT_TRUE(acknowledged(*stored(card->id()))) << c.name;
        EXPECT_EQ(serverContent(card->id()), QStringLiteral("edited")) << c.name;
    }
}

// A failure, a halt or a cancellation halfway through a batch: the answers got before it are
// saved right away, not lost with the rest of the batch.
TEST_F(PushBatch, AFailureHalfwayKeepsTheAnswersAlreadyGot)
{
    struct Case {
        const char* name;
        // Applied to the third card; the fourth is sent only when the push goes on.
        std::function<void(const QUuid& third, CancellationSource&)> fail;
        bool goesOn;
    };
    const auto path = [](const QUuid& id) {
        return QStringLiteral("/v1/clips/") + id.toString(QUuid::WithoutBraces);
    };
    const QList<Case> cases{
        {"connection lost",
         [&](const QUuid& third, CancellationSource&) {
             // The network layer sends a request again once when a kept connection drops.
             Fault dropped = Fault::dropConnection("PUT", path(third));
             dropped.times = 2;
             backend.injectFault(dropped);
         },
         true},
        {"refused for now",
         [&](const QUuid& third, CancellationSource&) {
             backend.injectFault(Fault::answer("PUT", path(third), 429,
                                               errorEnvelope(QStringLiteral("rate_limited"))));
         },
         true},
        {"maintenance",
         [&](const QUuid& third, CancellationSource&) {
             backend.injectFault(
                 Fault::answer("PUT", path(third), 503, errorEnvelope(APIError::maintenanceCode)));
         },
         false},
        {"round cancelled",
         [&](const QUuid&, CancellationSource& source) {
             beforeUpsert(2, [&] { source.cancel(); });
         },
         false},
    };
    for (const Case& c : cases) {
        const auto cards = dirtyCards(4);
        CancellationSource source;
        c.fail(cards[2]->id(), source);
        std::optional<qint64> acknowledgedBeforeFourth;
        if (c.goesOn)
            beforeUpsert(3, [&] { acknowledgedBeforeFourth = storedCount(cards, acknowledged); });
        push(source.token());
        transport->beforeRequest = {};
        if (c.goesOn) {
            EXPECT_EQ(acknowledgedBeforeFourth, 2) << c.name;
        }
        EXPECT_TRUE(acknowledged(*stored(cards[0]->id()))) << c.name;
        EXPECT_TRUE(acknowledged(*stored(cards[1]->id()))) << c.name;
        EXPECT_TRUE(stored(cards[2]->id())->needsSync()) << c.name;
        EXPECT_EQ(stored(cards[3]->id())->needsSync(), !c.goesOn) << c.name;
        // Whatever is left goes out with the next pass.
        EXPECT_EQ(push(), SyncStepResult{}) << c.name;
        EXPECT_EQ(storedCount(cards, acknowledged), cards.size()) << c.name;
    }
}

// Another process holding the store for a moment must not freeze the thread the sync runs
// on: the sync waits in line while the event loop goes on (here, to let the holder go).
TEST_F(PushBatch, PushAndPullWaitForABusyStoreWithoutHoldingUpTheThread)
{
    const auto cards = dirtyCards(3);
    struct Case {
        const char* name;
        std::function<bool()> run;
    };
    const QList<Case> cases{
        {"push", [&] { return push() == SyncStepResult{}; }},
        {"pull", [&] { return bool(await(pass->puller().pull())); }},
    };
    for (const Case& c : cases) {
        auto held = StoreLease::acquire(configuration, StoreLease::writePurpose);
        ASSERT_TRUE(held && held->has_value()) << c.name;
        std::optional<StoreLease> holder = std::move(**held);
        bool released = false;
        QTimer::singleShot(0, [&] {
            holder.reset();
            released = true;
        });
        EXPECT_TRUE(c.run()) << c.name;
        EXPECT_TRUE(released) << c.name;
    }
    EXPECT_EQ(storedCount(cards, acknowledged), cards.size());
}

// The push's card marks and answers are written on connections of their own, off the GUI thread,
// and reach the store all the same: every card is marked, sent once and acknowledged.
TEST_F(PushBatch, TheMarksAndAnswersOfAPushAreSavedOffTheGuiThread)
{
    const auto cards = dirtyCards(int(SyncPusher::pushBatchSize) + 3);
    QThread* const gui = QThread::currentThread();
    std::atomic<int> savesOnGui = 0;
    std::atomic<int> savesElsewhere = 0;
    const QMetaObject::Connection counting = QObject::connect(
        &SaveNotifications::instance(), &SaveNotifications::didSave, context.get(),
        [&](ModelContext*, const SavedChanges& changes) {
            if (changes.touches<ClipCard>())
                ++(QThread::currentThread() == gui ? savesOnGui : savesElsewhere);
        },
        Qt::DirectConnection);
    int sent = 0;
    transport->beforeRequest = [&](const QString& operation, const QUuid&) {
        if (operation == QLatin1String("upsertClip"))
            ++sent;
    };
    EXPECT_EQ(push(), SyncStepResult{});
    QObject::disconnect(counting);
    EXPECT_EQ(savesOnGui, 0);
    // Two batches, each marked before it goes and acknowledged after.
    EXPECT_GE(savesElsewhere, 4);
    EXPECT_EQ(sent, cards.size());
    EXPECT_EQ(storedCount(cards, acknowledged), cards.size());
    EXPECT_EQ(storedCount(cards, marked), cards.size());
    // The program's own objects read what was written elsewhere: a second push finds
    // nothing left to send.
    EXPECT_TRUE(waitUntil([&] { return cards.first()->serverKnown(); }));
    EXPECT_EQ(push(), SyncStepResult{});
    EXPECT_EQ(sent, cards.size());
}

// On a store on disk the scan for what a full pull did not list runs on a connection of its
// own; what it finds must still be what the store holds.
TEST_F(PushBatch, AFullPullOnDiskRemovesOnlyConfirmedCardsTheServerNoLongerLists)
{
    auto listed = dirtyCards(1).first();
    ASSERT_EQ(push(), SyncStepResult{});
    auto gone = ClipCard::make(QStringLiteral("t"), QStringLiteral("gone"), ClipType::text, folder);
    gone->setServerKnown(true);
    auto unpushed =
        ClipCard::make(QStringLiteral("t"), QStringLiteral("mine"), ClipType::text, folder);
    unpushed->setNeedsSync(true);
    ASSERT_TRUE(context->insert(gone).ok());
    ASSERT_TRUE(context->insert(unpushed).ok());
    ASSERT_TRUE(context->save().ok());
    // Known to the server as far as the file says, though not here: another process's write.
    auto known = ClipCard::make(QStringLiteral("t"), QStringLiteral("x"), ClipType::text, nullptr);
    {
        ModelContext writer(other);
        known->setServerKnown(true);
        ASSERT_TRUE(writer.insert(known).ok());
        ASSERT_TRUE(writer.save().ok());
    }

    ASSERT_TRUE(await(pass->puller().pull()));
    EXPECT_TRUE(stored(listed->id()));
    EXPECT_TRUE(stored(unpushed->id()));
    EXPECT_FALSE(stored(gone->id()));
    EXPECT_FALSE(stored(known->id()));
}

// Every other write of a push runs off the GUI thread too: a new folder's mark and
// acknowledgement, the removal of records whose deletion is done, and the read of a large
// card's body for its request. The store ends as when they were written here.
TEST_F(PushBatch, TheFolderWritesDeletionsAndBodiesOfAPushStayOffTheGuiThread)
{
    auto fresh = Folder::make(QStringLiteral("New"), 1);
    fresh->setNeedsSync(true);
    ASSERT_TRUE(context->insert(fresh).ok());
    // Over a megabyte: a read of it on the GUI thread fails the test.
    const QString largeText(1'200'000, QLatin1Char('x'));
    auto large = ClipCard::make(QStringLiteral("large"), largeText, ClipType::text, fresh);
    large->setNeedsSync(true);
    auto sentBefore = ClipCard::make(QStringLiteral("t"), QStringLiteral("a"), ClipType::text, folder);
    sentBefore->setServerKnown(true);
    auto neverSent = ClipCard::make(QStringLiteral("t"), QStringLiteral("b"), ClipType::text, folder);
    auto emptied = Folder::make(QStringLiteral("Emptied"), 2);
    for (const auto& card : {sentBefore, neverSent}) {
        card->setNeedsSync(true);
        card->setDeletedAt(now);
        ASSERT_TRUE(context->insert(card).ok());
    }
    ClipUpsertDTO onServer;
    onServer.folderId = folder->id().toString(QUuid::WithoutBraces);
    onServer.createdAt = now;
    onServer.updatedAt = now;
    onServer.deviceId = deviceID;
    onServer.primaryType = QStringLiteral("text");
    onServer.title = QStringLiteral("t");
    onServer.sortKey = QStringLiteral("m");
    onServer.canonicalMime = QStringLiteral("text/plain");
    onServer.contentInline = QByteArray("a");
    ASSERT_TRUE(await(transport->upsertClip(sentBefore->id(), onServer, {})));
    emptied->setNeedsSync(true);
    emptied->setDeletedAt(now);
    ASSERT_TRUE(context->insert(large).ok());
    ASSERT_TRUE(context->insert(emptied).ok());
    ASSERT_TRUE(context->save().ok());
    const QUuid freshID = fresh->id();
    const QUuid emptiedID = emptied->id();
    // The program's objects leave memory, as they do when nobody shows them.
    const QUuid largeID = large->id();
    large.reset();
    pass.reset();
    const ImageStore images = store->images();
    store.reset();
    const std::shared_ptr<ModelContainer> container = context->container();
    context = std::make_unique<ModelContext>(container);
    store = std::make_unique<ClipLocalStore>(*context, images);
    pass = std::make_unique<SyncPass>(
        *store, transport, progress, [](const APIError&) {}, deviceID);
    pass->setNow([] { return now; });

    QThread* const gui = QThread::currentThread();
    std::atomic<int> savesOnGui = 0;
    std::atomic<int> savesElsewhere = 0;
    const QMetaObject::Connection counting = QObject::connect(
        &SaveNotifications::instance(), &SaveNotifications::didSave, context.get(),
        [&](ModelContext*, const SavedChanges&) {
            ++(QThread::currentThread() == gui ? savesOnGui : savesElsewhere);
        },
        Qt::DirectConnection);
    EXPECT_EQ(push(), SyncStepResult{});
    QObject::disconnect(counting);
    EXPECT_EQ(savesOnGui, 0);
    EXPECT_GE(savesElsewhere, 4);

    ModelContext reader(other);
    const auto storedFolder = [&](const QUuid& id) -> std::shared_ptr<Folder> {
        FetchDescriptor<Folder> byID;
        byID.predicate = FolderKey::id == id;
        auto found = reader.fetch(byID);
        return found && !found->isEmpty() ? found->first() : nullptr;
    };
    const auto pushedFolder = storedFolder(freshID);
    ASSERT_TRUE(pushedFolder);
    EXPECT_TRUE(pushedFolder->serverKnown());
    EXPECT_FALSE(pushedFolder->needsSync());
    const GuiThreadGuard::AllowLargeReads lookingAtWhatWasStored;
    const auto pushedLarge = stored(largeID);
    ASSERT_TRUE(pushedLarge);
    EXPECT_TRUE(acknowledged(*pushedLarge));
    EXPECT_TRUE(pushedLarge->blobID());
    EXPECT_TRUE(backend.clip(largeID.toString(QUuid::WithoutBraces)));
    EXPECT_FALSE(stored(sentBefore->id()));
    EXPECT_FALSE(stored(neverSent->id()));
    EXPECT_FALSE(storedFolder(emptiedID));
}
