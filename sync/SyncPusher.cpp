#include "SyncPusher.h"

#include "BackgroundStoreWork.h"
#include "ClipCard.h"
#include "DefaultsSuite.h"
#include "Folder.h"
#include "LeaseWait.h"
#include "ModelContext.h"
#include "StarterFolders.h"
#include "SyncErrorCode.h"
#include "SyncLimits.h"
#include "SyncProgress.h"
#include "SyncPuller.h"

#include <QPointer>

namespace pinora {

namespace {

const QString notFound = QStringLiteral("not_found");
const QString blobNotReady = QStringLiteral("blob_not_ready");

template <typename Model, typename Key, typename IDKey>
Result<QList<QUuid>> dirtyIDs(ModelContext& context, Key key, IDKey idKey)
{
    FetchDescriptor<Model> descriptor;
    descriptor.predicate = key == true;
    descriptor.fetchOnly(idKey);
    auto found = context.fetch(descriptor);
    if (!found)
        return found.error();
    QList<QUuid> ids;
    ids.reserve(found->size());
    for (const auto& record : *found)
        ids.append(record->id());
    return ids;
}

template <typename Model> bool isLive(const Model& record)
{
    return record.modelContext() && !record.isDeleted();
}

// After every request: a cancelled round, or a pusher going away, sends nothing more.
template <typename Outcome>
bool stopsHere(const QPointer<SyncPusher>& self, const CancellationToken& cancel, Outcome& outcome)
{
    if (self && !cancel.isCancelled())
        return false;
    outcome.code = SyncErrorCodes::cancelled;
    outcome.stopped = true;
    return true;
}

// What a push has to send: the ids of the records the backend has not confirmed, without the
// untouched starter content while no pull has told whether the account brings its own.
struct DirtyRecords {
    QList<QUuid> folders;
    QList<QUuid> cards;
};

Status findDirty(ModelContext& context, bool holdStarters, DirtyRecords& dirty)
{
    auto folders = dirtyIDs<Folder>(context, FolderKey::needsSync, FolderKey::id);
    if (!folders)
        return folders.error();
    auto cards = dirtyIDs<ClipCard>(context, CardKey::needsSync, CardKey::id);
    if (!cards)
        return cards.error();
    dirty = {std::move(*folders), std::move(*cards)};
    if (!holdStarters)
        return {};
    auto starters = StarterFolders::untouchedContent(context);
    if (!starters)
        return starters.error();
    for (const auto& folder : starters->folders)
        dirty.folders.removeAll(folder->id());
    for (const auto& card : starters->cards)
        dirty.cards.removeAll(card->id());
    return {};
}

// The longest body a batch's mark makes into its request at once.
constexpr qsizetype preparedContentChars = 64 * 1024;

// Marks the cards of a batch that may be sent as attempted and saves; `ready` gets their ids
// in the batch's order, `failure` the last look-up of a folder that failed.
Status markForPush(ClipLocalStore& store, const QList<QUuid>& ids, const QSet<QUuid>& excluding,
                   const QString& deviceID, QList<QUuid>& ready,
                   QHash<QUuid, ClipUpsert::Prepared>& prepared, std::optional<Error>& failure)
{
    FetchDescriptor<ClipCard> batch;
    batch.predicate = CardKey::id.in(ids);
    auto found = store.context().fetch(batch);
    if (!found)
        return found.error();
    QHash<QUuid, std::shared_ptr<ClipCard>> byID;
    for (const auto& card : std::as_const(*found))
        byID.insert(card->id(), card);
    QHash<QUuid, bool> folderReady;
    for (const QUuid& id : ids) {
        const std::shared_ptr<ClipCard> card = byID.value(id);
        if (!card || card->deletedAt())
            continue;
        const std::optional<QUuid> folderID = card->folderID();
        if (folderID && excluding.contains(*folderID))
            continue;
        if (folderID && !folderReady.contains(*folderID)) {
            auto folder = store.folder(*folderID);
            if (!folder) {
                failure = folder.error();
                continue;
            }
            // A new folder whose upsert has not succeeded: the backend would refuse the card.
            folderReady.insert(*folderID,
                               !*folder || !(*folder)->needsSync() || (*folder)->serverKnown());
        }
        if (folderID && !folderReady.value(*folderID))
            continue;
        if (!card->serverKnown())
            card->setPushAttempted(true);
        ready.append(id);
        // Read here already: the requests need no read of their own. Larger bodies are read
        // when their card is sent, so a batch never holds many of them at once.
        // A text still awaiting its content is read again once it may have come.
        if (card->content().size() <= preparedContentChars) {
            ClipUpsert::Prepared made = ClipUpsert::prepare(*card, deviceID);
            if (!made.refused)
                prepared.insert(id, std::move(made));
        }
    }
    return store.save();
}

// What the push reads of the program's own cards: every value but the body and the
// representations, which are read off the GUI thread when a card is sent.
void withoutBodies(FetchDescriptor<ClipCard>& descriptor)
{
    descriptor.fetchOnly(CardKey::id, CardKey::title, CardKey::typeRawValue, CardKey::folderID,
                         CardKey::blobID, CardKey::byteSize, CardKey::createdAt,
                         CardKey::updatedAt, CardKey::deletedAt, CardKey::needsSync,
                         CardKey::serverKnown, CardKey::extensionUploadPending,
                         CardKey::pushAttempted, CardKey::sortKey);
}

// A card deleted here whose deletion is still to be settled, as the store held it.
struct DeletedCard {
    QUuid id;
    QDateTime updatedAt;
    std::optional<QUuid> folderID;
    bool mayBeOnBackend = false;
};

// The deleted cards among `ids`, in their order.
Status findDeletedCards(ModelContext& context, const QList<QUuid>& ids, QList<DeletedCard>& deleted)
{
    FetchDescriptor<ClipCard> byID;
    byID.predicate = CardKey::id.in(ids);
    withoutBodies(byID);
    auto found = context.fetch(byID);
    if (!found)
        return found.error();
    QHash<QUuid, DeletedCard> byKey;
    for (const auto& card : std::as_const(*found)) {
        if (card->deletedAt())
            byKey.insert(card->id(), {card->id(), card->updatedAt(), card->folderID(),
                                      card->mayBeOnBackend()});
    }
    for (const QUuid& id : ids) {
        if (const auto it = byKey.constFind(id); it != byKey.cend())
            deleted.append(*it);
    }
    return {};
}

// Removes for good the records whose deletion is done (by id, with the updatedAt their
// deletion was sent with), each only while the store still holds that deleted version: one
// restored or changed meanwhile stays for a later pass.
Status removeSettledCards(ClipLocalStore& store, const QHash<QUuid, QDateTime>& settled)
{
    FetchDescriptor<ClipCard> byID;
    byID.predicate = CardKey::id.in(settled.keys());
    auto cards = store.context().fetch(byID);
    if (!cards)
        return cards.error();
    for (const auto& card : std::as_const(*cards)) {
        if (card->deletedAt() && card->updatedAt() == settled.value(card->id()))
            store.deleteClip(card);
    }
    return store.save();
}

Status removeSettledFolders(ClipLocalStore& store, const QHash<QUuid, QDateTime>& settled)
{
    for (auto it = settled.cbegin(); it != settled.cend(); ++it) {
        auto folder = store.folder(it.key());
        if (!folder)
            return folder.error();
        if (!*folder || !(*folder)->deletedAt() || (*folder)->updatedAt() != it.value())
            continue;
        if (Status removed = store.deleteFolder(*folder); !removed)
            return removed;
    }
    return store.save();
}

} // namespace

PushFailureKind pushFailureKind(const QString& code)
{
    if (code == APIError::maintenanceCode)
        return PushFailureKind::halt;
    static const QSet<QString> rejected = {notFound, QStringLiteral("validation_failed"),
                                           QStringLiteral("payload_too_large"),
                                           QStringLiteral("missing_local_image")};
    return rejected.contains(code) ? PushFailureKind::rejected : PushFailureKind::other;
}

SyncPusher::SyncPusher(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
                       SyncMerging& merge, std::function<void(const APIError&)> onMaintenance,
                       DefaultsSuite& progress, QString deviceID, QObject* parent)
    : QObject(parent), m_store(store), m_transport(transport), m_merge(merge),
      m_onMaintenance(std::move(onMaintenance)), m_progress(progress),
      m_clipUpsert(store, transport, merge, std::move(deviceID))
{
}

void SyncPusher::recordFailure(Outcome& outcome, const Error& error, const QString& label) const
{
    outcome.code = logSyncStepFailure(error, label);
    if (isRetryableSyncErrorCode(*outcome.code))
        outcome.retry = true;
}

void SyncPusher::recordFailure(Outcome& outcome, const BackendError& error,
                               const QString& label) const
{
    outcome.code = logSyncStepFailure(error, label);
    if (isRetryableSyncErrorCode(*outcome.code))
        outcome.retry = true;
}

PushFailureKind SyncPusher::recordServerFailure(Outcome& outcome, const APIError& error) const
{
    outcome.code = error.code;
    if (error.code != APIError::maintenanceCode &&
        (error.httpStatus > 499 || isRetryableSyncErrorCode(error.code)))
        outcome.retry = true;
    const PushFailureKind kind = pushFailureKind(error.code);
    if (kind == PushFailureKind::halt) {
        if (m_onMaintenance)
            m_onMaintenance(error);
        outcome.halted = true;
    }
    return kind;
}

QCoro::Task<SyncStepResult> SyncPusher::push(CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    Outcome outcome;
    // The store is read off the GUI thread: the whole library may need looking through.
    const bool holdStarters = !SyncProgress::lastSuccessfulSyncDate(m_progress);
    auto dirty = std::make_shared<DirtyRecords>();
    auto finding = BackgroundStoreWork::read(
        m_store.context(), [holdStarters, dirty](ModelContext& context) {
            return findDirty(context, holdStarters, *dirty);
        });
    const Status found = co_await finding;
    if (!self)
        co_return SyncStepResult{SyncErrorCodes::cancelled, false};
    if (!found) {
        recordFailure(outcome, found.error(), QStringLiteral("push fetch"));
        co_return SyncStepResult{outcome.code, outcome.retry};
    }
    const QList<QUuid> folders = dirty->folders;
    const QList<QUuid> cards = dirty->cards;

    auto upserting = pushFolders(folders, outcome, cancel);
    co_await upserting;
    if (!self)
        co_return SyncStepResult{SyncErrorCodes::cancelled, false};
    const QSet<QUuid> deleting = foldersBeingDeleted(folders);
    if (!outcome.ends()) {
        auto pushing = pushClips(cards, deleting, outcome, cancel);
        co_await pushing;
        if (!self)
            co_return SyncStepResult{SyncErrorCodes::cancelled, false};
    }
    if (!outcome.ends()) {
        auto deletingCards = deleteClips(cards, deleting, outcome, cancel);
        co_await deletingCards;
        if (!self)
            co_return SyncStepResult{SyncErrorCodes::cancelled, false};
    }
    if (!outcome.ends()) {
        auto deletingFolders = deleteFolders(folders, outcome, cancel);
        co_await deletingFolders;
        if (!self)
            co_return SyncStepResult{SyncErrorCodes::cancelled, false};
    }
    co_return SyncStepResult{outcome.code, outcome.retry};
}

QSet<QUuid> SyncPusher::foldersBeingDeleted(const QList<QUuid>& ids) const
{
    QSet<QUuid> deleting;
    for (const QUuid& id : ids) {
        auto folder = m_store.folder(id);
        if (folder && *folder && (*folder)->deletedAt())
            deleting.insert(id);
    }
    return deleting;
}

template <typename Model>
std::shared_ptr<Model> SyncPusher::lookUp(const Result<std::shared_ptr<Model>>& found,
                                          Outcome& outcome, const QString& label) const
{
    if (found)
        return *found;
    recordFailure(outcome, found.error(), label);
    return nullptr;
}

// --- Folders ---

QCoro::Task<Status> SyncPusher::updateFolder(QUuid id, CancellationToken cancel,
                                             std::function<void(Folder&)> change)
{
    auto writing = BackgroundStoreWork::write(
        this, m_store, cancel, userWritePatience(), [id, change](ClipLocalStore& store) -> Status {
            auto folder = store.folder(id);
            if (!folder)
                return folder.error();
            if (!*folder)
                return {};
            change(**folder);
            return store.save();
        });
    const Status written = co_await writing;
    co_return written;
}

QCoro::Task<void> SyncPusher::pushFolders(QList<QUuid> ids, Outcome& outcome,
                                          CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    for (const QUuid& id : ids) {
        const std::shared_ptr<Folder> folder =
            lookUp(m_store.folder(id), outcome, QStringLiteral("push lookup folder"));
        if (!folder || folder->deletedAt())
            continue;
        const QDateTime snapshot = folder->updatedAt();
        auto upserting = pushFolder(folder, snapshot, cancel);
        const BackendResult<void> pushed = co_await upserting;
        if (stopsHere(self, cancel, outcome))
            co_return;
        if (pushed)
            continue;
        if (const APIError* api = pushed.error().api()) {
            const PushFailureKind kind = recordServerFailure(outcome, *api);
            if (kind == PushFailureKind::rejected) {
                // Not sent again while unchanged.
                auto settling = updateFolder(id, cancel, [snapshot](Folder& stored) {
                    if (stored.updatedAt() == snapshot)
                        stored.setNeedsSync(false);
                });
                const Status settled = co_await settling;
                if (!self)
                    co_return;
                if (!settled)
                    recordFailure(outcome, settled.error(), QStringLiteral("push folder"));
            }
            if (outcome.halted)
                co_return;
        } else {
            recordFailure(outcome, pushed.error(), QStringLiteral("push folder"));
        }
    }
}

QCoro::Task<BackendResult<void>>
SyncPusher::pushFolder(std::shared_ptr<Folder> folder, QDateTime snapshot, CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    const auto pushCancelled = [] {
        return BackendError(
            http::errors::make(http::errors::cancelled, QStringLiteral("push cancelled")));
    };
    const QUuid id = folder->id();
    if (!folder->serverKnown()) {
        // Saved before the request: a folder that may have reached the backend needs a
        // deletion request later, even if this answer is lost.
        auto recording =
            updateFolder(id, cancel, [](Folder& stored) { stored.setPushAttempted(true); });
        const Status recorded = co_await recording;
        if (!self)
            co_return pushCancelled();
        if (!recorded)
            co_return BackendError(recorded.error());
    }
    const FolderUpsertDTO body{SyncLimits::wireName(folder->name()), folder->sortOrder(),
                               folder->createdAt(), folder->updatedAt()};
    const std::shared_ptr<const SyncTransport> transport = m_transport;
    auto request = transport->upsertFolder(id, body, cancel);
    auto answer = co_await request;
    if (!self || cancel.isCancelled())
        co_return pushCancelled();
    if (!answer)
        co_return answer.error();
    if (!isLive(*folder))
        co_return BackendResult<void>();
    const bool merges = answer->deletedAt || answer->updatedAt >= folder->updatedAt();
    if (merges) {
        SyncMerging& merge = m_merge;
        auto merging = merge.mergeFolder(*answer, cancel);
        const Status merged = co_await merging;
        if (!self)
            co_return pushCancelled();
        if (!merged)
            co_return BackendError(merged.error());
        if (answer->deletedAt)
            co_return BackendResult<void>();
    }
    // Known to the server now; sent again only when changed while the request was out.
    auto acknowledging = updateFolder(id, cancel, [snapshot](Folder& stored) {
        stored.setServerKnown(true);
        if (stored.updatedAt() == snapshot)
            stored.setNeedsSync(false);
    });
    const Status acknowledged = co_await acknowledging;
    if (!self)
        co_return pushCancelled();
    if (!acknowledged)
        co_return BackendError(acknowledged.error());
    co_return BackendResult<void>();
}

// --- Cards ---

QCoro::Task<void> SyncPusher::pushClips(QList<QUuid> ids, QSet<QUuid> excluding, Outcome& outcome,
                                        CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    QList<ClipUpsert::Answered> answered;
    for (qsizetype first = 0; first < ids.size() && !outcome.ends(); first += pushBatchSize) {
        auto preparing =
            prepareClipsForPush(ids.mid(first, pushBatchSize), excluding, outcome, cancel);
        Batch batch = co_await preparing;
        if (stopsHere(self, cancel, outcome))
            co_return;
        for (const std::shared_ptr<ClipCard>& card : std::as_const(batch.cards)) {
            std::optional<ClipUpsert::Prepared> prepared;
            if (const auto it = batch.prepared.find(card->id()); it != batch.prepared.end()) {
                prepared = std::move(*it);
                batch.prepared.erase(it);
            }
            auto pushing = pushClip(card, std::move(prepared), answered, outcome, cancel);
            co_await pushing;
            if (!self)
                co_return;
            if (outcome.ends())
                break;
        }
        // Before the next batch is marked, and before the phase ends for any reason.
        auto acknowledging = acknowledgeClips(answered, outcome, cancel);
        co_await acknowledging;
        if (!self)
            co_return;
    }
}

QCoro::Task<SyncPusher::Batch>
SyncPusher::prepareClipsForPush(QList<QUuid> ids, QSet<QUuid> excluding, Outcome& outcome,
                                CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    struct Marked {
        QList<QUuid> ready;
        QHash<QUuid, ClipUpsert::Prepared> prepared;
        std::optional<Error> failure;
    };
    auto marked = std::make_shared<Marked>();
    // One write for the whole batch, off the GUI thread, reading what the store holds now
    // (extensions write it too). pushAttempted is saved before the first of its requests: a
    // card marked but not sent only costs a deletion request one day, while a card sent
    // unmarked could stay on the server after a local deletion.
    auto writing = BackgroundStoreWork::write(
        this, m_store, cancel, userWritePatience(),
        [ids, excluding, marked, deviceID = m_clipUpsert.deviceID()](ClipLocalStore& store) {
            return markForPush(store, ids, excluding, deviceID, marked->ready, marked->prepared,
                               marked->failure);
        });
    const Status written = co_await writing;
    if (!self || cancel.isCancelled())
        co_return Batch();
    if (marked->failure)
        recordFailure(outcome, *marked->failure, QStringLiteral("push snapshot"));
    if (!written) {
        recordFailure(outcome, written.error(), QStringLiteral("push snapshot"));
        co_return Batch();
    }
    if (marked->ready.isEmpty())
        co_return Batch();
    // The program's own objects of the batch are what is sent, in one read of the batch's
    // rows. They read the store again since the write's save was announced here; values
    // refreshed into them now would stand as unsaved changes over the answers' writes.
    FetchDescriptor<ClipCard> batch;
    batch.predicate = CardKey::id.in(marked->ready);
    withoutBodies(batch);
    auto found = m_store.context().fetch(batch);
    if (!found) {
        recordFailure(outcome, found.error(), QStringLiteral("push lookup clip"));
        co_return Batch();
    }
    QHash<QUuid, std::shared_ptr<ClipCard>> byID;
    for (const auto& card : std::as_const(*found))
        byID.insert(card->id(), card);
    QList<std::shared_ptr<ClipCard>> ready;
    for (const QUuid& id : std::as_const(marked->ready)) {
        if (auto card = byID.value(id))
            ready.append(std::move(card));
    }
    co_return Batch{std::move(ready), std::move(marked->prepared)};
}

QCoro::Task<void> SyncPusher::pushClip(std::shared_ptr<ClipCard> card,
                                       std::optional<ClipUpsert::Prepared> prepared,
                                       QList<ClipUpsert::Answered>& answered, Outcome& outcome,
                                       CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    // The batch was read a few requests ago; the user may have deleted the card since.
    if (!isLive(*card) || card->deletedAt())
        co_return;
    if (m_prepareForPush) {
        const PrepareForPush prepare = m_prepareForPush;
        auto preparing = prepare(card, cancel);
        const bool ready = co_await preparing;
        if (stopsHere(self, cancel, outcome) || !ready)
            co_return;
    }
    const QDateTime snapshot = card->updatedAt();
    auto sending = m_clipUpsert.send(card, cancel, std::move(prepared));
    BackendResult<std::optional<ClipUpsert::Answered>> sent = co_await sending;
    if (stopsHere(self, cancel, outcome))
        co_return;
    BackendResult<void> pushed;
    if (!sent) {
        pushed = sent.error();
    } else if (!*sent) {
        co_return;
    } else if (ClipUpsert::acknowledgesOnly(**sent)) {
        // Saved with the others of the batch; until then a crash only sends the card again.
        answered.append(std::move(**sent));
        co_return;
    } else {
        // The merge writes the store itself; the answers got before it are written first.
        auto acknowledging = acknowledgeClips(answered, outcome, cancel);
        co_await acknowledging;
        if (!self)
            co_return;
        auto applying = m_clipUpsert.apply(std::move(**sent), cancel);
        pushed = co_await applying;
        if (stopsHere(self, cancel, outcome) || pushed)
            co_return;
    }
    // A failure halfway through a batch: what was answered before it is kept.
    auto acknowledging = acknowledgeClips(answered, outcome, cancel);
    co_await acknowledging;
    if (!self)
        co_return;
    if (const APIError* api = pushed.error().api()) {
        const PushFailureKind kind = recordServerFailure(outcome, *api);
        if (isLive(*card)) {
            auto rejecting = applyClipRejection(card, snapshot, api->code, kind, outcome, cancel);
            co_await rejecting;
        }
    } else {
        recordFailure(outcome, pushed.error(), QStringLiteral("push clip"));
    }
}

QCoro::Task<void> SyncPusher::acknowledgeClips(QList<ClipUpsert::Answered>& answered,
                                               Outcome& outcome, CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    if (answered.isEmpty())
        co_return;
    auto writing = m_clipUpsert.acknowledgeAll(std::exchange(answered, {}), cancel);
    const Status written = co_await writing;
    // A cancelled round that found the store busy leaves the cards dirty: they go out
    // again, and the server keeps the newer version.
    if (self && !written && !cancel.isCancelled())
        recordFailure(outcome, written.error(), QStringLiteral("push clip"));
}

QCoro::Task<void> SyncPusher::applyClipRejection(std::shared_ptr<ClipCard> card, QDateTime snapshot,
                                                 QString code, PushFailureKind kind,
                                                 Outcome& outcome, CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    auto writing = BackgroundStoreWork::write(
        this, m_store, cancel, userWritePatience(),
        [id = card->id(), snapshot, code, kind](ClipLocalStore& store) -> Status {
            auto stored = store.clip(id);
            if (!stored)
                return stored.error();
            const std::shared_ptr<ClipCard> card = *stored;
            if (!card || card->updatedAt() != snapshot)
                return {};
            // The next attempt uploads the content again.
            if (code == blobNotReady)
                card->setBlobID(std::nullopt);
            if (kind == PushFailureKind::rejected)
                card->setNeedsSync(false);
            return store.save();
        });
    const Status applied = co_await writing;
    if (self && !applied)
        recordFailure(outcome, applied.error(), QStringLiteral("push acknowledgement"));
}

// --- Deletions ---

QCoro::Task<void> SyncPusher::deleteClips(QList<QUuid> ids, QSet<QUuid> excluding, Outcome& outcome,
                                          CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    QHash<QUuid, QDateTime> settled;
    auto sending = sendClipDeletions(ids, excluding, settled, outcome, cancel);
    co_await sending;
    if (!self)
        co_return;
    auto removing = removeSettled(settled, removeSettledCards, QStringLiteral("delete clip"),
                                  outcome, cancel);
    co_await removing;
}

QCoro::Task<void> SyncPusher::removeSettled(QHash<QUuid, QDateTime> settled, RemoveSettled remove,
                                            QString label, Outcome& outcome,
                                            CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    if (settled.isEmpty())
        co_return;
    // Written even after a cancellation: what the backend deleted is done.
    auto removing = BackgroundStoreWork::write(
        this, m_store, cancel, userWritePatience(),
        [settled, remove](ClipLocalStore& store) { return remove(store, settled); });
    const Status removed = co_await removing;
    if (self && !removed)
        recordFailure(outcome, removed.error(), label);
}

QCoro::Task<void> SyncPusher::sendClipDeletions(QList<QUuid> ids, QSet<QUuid> excluding,
                                                QHash<QUuid, QDateTime>& settled,
                                                Outcome& outcome, CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    const std::shared_ptr<const SyncTransport> transport = m_transport;
    // Every card of the push is looked at: read in one go, off the GUI thread.
    auto deleted = std::make_shared<QList<DeletedCard>>();
    auto finding = BackgroundStoreWork::read(m_store.context(), [ids, deleted](ModelContext& context) {
        return findDeletedCards(context, ids, *deleted);
    });
    const Status found = co_await finding;
    if (stopsHere(self, cancel, outcome))
        co_return;
    if (!found) {
        recordFailure(outcome, found.error(), QStringLiteral("push lookup clip"));
        co_return;
    }
    for (const DeletedCard& card : std::as_const(*deleted)) {
        // The folder's deletion takes the card with it.
        if (card.folderID && excluding.contains(*card.folderID))
            continue;
        if (!card.mayBeOnBackend) {
            settled.insert(card.id, card.updatedAt);
            continue;
        }
        auto request = transport->deleteClip(card.id, card.updatedAt, cancel);
        const BackendResult<void> answer = co_await request;
        if (stopsHere(self, cancel, outcome))
            co_return;
        // The removal reads the card again: one changed meanwhile stays.
        if (settles(answer, true, outcome, QStringLiteral("delete clip")))
            settled.insert(card.id, card.updatedAt);
        if (outcome.halted)
            co_return;
    }
}

bool SyncPusher::settles(const BackendResult<void>& deleted, bool unchanged, Outcome& outcome,
                         const QString& label) const
{
    if (deleted)
        return unchanged;
    const APIError* api = deleted.error().api();
    if (!api) {
        recordFailure(outcome, deleted.error(), label);
        return false;
    }
    // Gone on the server already: done, unless the record changed meanwhile.
    return recordServerFailure(outcome, *api) == PushFailureKind::rejected &&
           api->code == notFound && unchanged;
}

QCoro::Task<void> SyncPusher::deleteFolders(QList<QUuid> ids, Outcome& outcome,
                                            CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    QHash<QUuid, QDateTime> settled;
    auto sending = sendFolderDeletions(ids, settled, outcome, cancel);
    co_await sending;
    if (!self)
        co_return;
    auto removing = removeSettled(settled, removeSettledFolders,
                                  QStringLiteral("delete local folder"), outcome, cancel);
    co_await removing;
}

QCoro::Task<void> SyncPusher::sendFolderDeletions(QList<QUuid> ids,
                                                  QHash<QUuid, QDateTime>& settled,
                                                  Outcome& outcome, CancellationToken cancel)
{
    QPointer<SyncPusher> self = this;
    const std::shared_ptr<const SyncTransport> transport = m_transport;
    for (const QUuid& id : ids) {
        const std::shared_ptr<Folder> folder =
            lookUp(m_store.folder(id), outcome, QStringLiteral("push lookup folder"));
        if (!folder || !folder->deletedAt())
            continue;
        const QDateTime snapshot = folder->updatedAt();
        if (!folder->mayBeOnBackend()) {
            settled.insert(id, snapshot);
            continue;
        }
        auto request = transport->deleteFolder(folder->id(), snapshot, cancel);
        const BackendResult<void> deleted = co_await request;
        if (stopsHere(self, cancel, outcome))
            co_return;
        const bool unchanged = isLive(*folder) && folder->updatedAt() == snapshot;
        if (settles(deleted, unchanged, outcome, QStringLiteral("delete folder")))
            settled.insert(id, snapshot);
        if (outcome.halted)
            co_return;
    }
}

} // namespace pinora
