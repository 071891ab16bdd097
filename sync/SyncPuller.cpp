#include "SyncPuller.h"

#include "BackgroundStoreWork.h"
#include "CardMove.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "DefaultsSuite.h"
#include "ExtensionPreferences.h"
#include "Folder.h"
#include "FolderDeletion.h"
#include "HttpTypes.h"
#include "LeaseWait.h"
#include "Log.h"
#include "ModelContext.h"
#include "RecordMerge.h"
#include "SortKeys.h"
#include "StarterFolders.h"
#include "StoreWrite.h"
#include "SyncProgress.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <sys/stat.h>

#include <cerrno>

namespace pinora {

namespace {

template <typename Model> Result<QList<std::shared_ptr<Model>>> fetchAll(ModelContext& context)
{
    return context.fetch(FetchDescriptor<Model>());
}

// The ids of the cards the backend has confirmed, apart from `listed`.
Result<QList<QUuid>> serverKnownCardsExcept(ModelContext& context, const QSet<QUuid>& listed)
{
    FetchDescriptor<ClipCard> known;
    known.predicate = CardKey::serverKnown == true;
    known.fetchOnly(CardKey::id);
    auto found = context.fetch(known);
    if (!found)
        return found.error();
    QList<QUuid> ids;
    for (const auto& card : std::as_const(*found)) {
        if (!listed.contains(card->id()))
            ids.append(card->id());
    }
    return ids;
}

// Each id with the record the store holds for it, soft-deleted ones and unsaved insertions
// included, or null: what single look-ups of the ids would give, in one query.
template <typename Model, typename Key>
Result<QHash<QUuid, std::shared_ptr<Model>>> recordsByID(ModelContext& context, const Key& idKey,
                                                         const QList<QUuid>& ids)
{
    FetchDescriptor<Model> descriptor;
    descriptor.predicate = idKey.in(ids);
    descriptor.includePendingChanges = true;
    auto found = context.fetch(descriptor);
    if (!found)
        return found.error();
    QHash<QUuid, std::shared_ptr<Model>> out;
    for (const QUuid& id : ids)
        out.insert(id, nullptr);
    for (const auto& record : std::as_const(*found)) {
        if (!out.value(record->id()))
            out.insert(record->id(), record);
    }
    return out;
}

// Whether a pulled card may need content from the server or this device: inline text is
// stored as it came, whatever this device holds.
bool mayNeedContent(const ClipDTO& server)
{
    return !server.deletedAt &&
           !(server.contentInline &&
             RecordMerge::isTextLike(RecordMerge::cardType(server.primaryType)));
}

BackendError cancelled()
{
    return BackendError(
        http::errors::make(http::errors::cancelled, QStringLiteral("pull cancelled")));
}

// What a page holds that is not merged: records that could not be read and cards refused
// for their size. The server still has them, so a full pull keeps what this device holds of
// them; one whose id could not be read keeps the full pull from removing anything.
struct LeftOut {
    QSet<QUuid> folders;
    QSet<QUuid> cards;
    bool unknown = false;
};

// Logs and takes out of `page` what cannot be merged, and holds the rest to the limits of
// the program's own input.
LeftOut admit(SyncResponseDTO& page)
{
    LeftOut out;
    for (const SkippedRecordDTO& skipped : std::as_const(page.skipped)) {
        const bool isFolder = skipped.kind == SkippedRecordDTO::Kind::folder;
        const auto id = RecordMerge::recordID(skipped.id);
        const QByteArray logged =
            id ? id->toString(QUuid::WithoutBraces).toLatin1() : QByteArray("(no id)");
        qCWarning(log::sync, "pulled %s %s skipped: %s:%lld", isFolder ? "folder" : "card",
                  logged.constData(), qUtf8Printable(skipped.error.domain),
                  qlonglong(skipped.error.code));
        if (!id)
            out.unknown = true;
        else
            (isFolder ? out.folders : out.cards).insert(*id);
    }
    for (FolderDTO& folder : page.folders)
        RecordMerge::fitLimits(folder);
    QList<ClipDTO> clips;
    clips.reserve(page.clips.size());
    for (ClipDTO& clip : page.clips) {
        if (RecordMerge::fitLimits(clip)) {
            clips.append(std::move(clip));
        } else if (const auto id = RecordMerge::recordID(clip.id)) {
            out.cards.insert(*id);
        }
    }
    page.clips = std::move(clips);
    return out;
}

// Asking again from the same cursor would only give the same page while the lease is held.
BackendError stuckCursor()
{
    return APIError{QStringLiteral("sync_cursor_stuck"), -1, std::nullopt};
}

} // namespace

SyncPuller::SyncPuller(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
                       DefaultsSuite& progress, QObject* parent)
    : QObject(parent), m_store(store), m_transport(transport), m_progress(progress),
      m_remoteContent(store.images(), transport)
{
}

QString SyncPuller::storeIdentity() const
{
    const ModelConfiguration& configuration = m_store.context().configuration();
    if (configuration.isStoredInMemoryOnly)
        return QStringLiteral("memory:%1").arg(quintptr(m_store.context().container().get()));
    // A replaced store file is a new inode under the same path.
    struct stat info {};
    const QByteArray path = QFile::encodeName(configuration.url);
    const qulonglong inode = ::stat(path.constData(), &info) == 0 ? qulonglong(info.st_ino) : 0;
    return QStringLiteral("%1#%2").arg(configuration.url).arg(inode);
}

bool SyncPuller::isFullPull(bool firstEver) const
{
    if (firstEver)
        return true;
    const auto last = SyncProgress::lastSuccessfulSyncDate(m_progress);
    if (last->secsTo(now()) > fullPullAge)
        return true;
    if (m_progress.value(cursorStoreKey).toString() != storeIdentity())
        return true;
    // A store emptied behind our back has nothing the cursor stood for.
    FetchDescriptor<Folder> folders;
    folders.predicate = FolderKey::serverKnown == true;
    FetchDescriptor<ClipCard> cards;
    cards.predicate = CardKey::serverKnown == true;
    const auto folderCount = m_store.context().fetchCount(folders);
    const auto cardCount = m_store.context().fetchCount(cards);
    return folderCount && cardCount && *folderCount == 0 && *cardCount == 0;
}

QCoro::Task<BackendResult<void>> SyncPuller::pull(CancellationToken cancel)
{
    // The connection goes with the pull, cancelled or not, before the caller learns it ended:
    // a sign-out waiting on the round then finds nothing of it open.
    BackgroundStoreWork::HeldConnection connection(m_store);
    auto pulling = pullThrough(connection, cancel);
    BackendResult<void> pulled = co_await pulling;
    auto closing = connection.close();
    co_await closing;
    co_return pulled;
}

QCoro::Task<BackendResult<void>>
SyncPuller::pullThrough(BackgroundStoreWork::HeldConnection& connection, CancellationToken cancel)
{
    QPointer<SyncPuller> self = this;
    const bool firstEver = !SyncProgress::lastSuccessfulSyncDate(m_progress);
    const bool full = isFullPull(firstEver);
    qint64 cursor = full ? 0 : m_progress.value(SyncProgress::cursorKey).toLongLong();
    const std::shared_ptr<const SyncTransport> transport = m_transport;
    // The store the pages go into: its file replaced meanwhile, the cursor stands for a store
    // that is no longer there, and the next pull lists everything again.
    const QString identity = storeIdentity();
    QSet<QUuid> liveFolders;
    QSet<QUuid> liveCards;
    bool unknownLeftOut = false;
    for (;;) {
        auto request = transport->syncPage(cursor, pageSize, cancel);
        auto answer = co_await request;
        if (!self || cancel.isCancelled())
            co_return cancelled();
        if (!answer)
            co_return answer.error();
        // A record that cannot be merged costs itself, not the page: the cursor moves on.
        SyncResponseDTO page = std::move(*answer);
        const LeftOut leftOut = admit(page);
        // Content comes first, outside the lease: no other writer waits on the network.
        auto fetching = fetchContents(connection, page.clips, cancel);
        QHash<QUuid, FetchedContent> contents = co_await fetching;
        if (!self || cancel.isCancelled())
            co_return cancelled();
        // Another process may hold the store; the thread goes on meanwhile.
        auto merging =
            mergePageUnderLease(connection, page, contents, liveFolders, liveCards, cancel);
        const Status merged = co_await merging;
        if (!self || (!merged && cancel.isCancelled()))
            co_return cancelled();
        if (!merged)
            co_return BackendError(merged.error());
        liveFolders.unite(leftOut.folders);
        liveCards.unite(leftOut.cards);
        unknownLeftOut = unknownLeftOut || leftOut.unknown;
        m_progress.setValue(SyncProgress::cursorKey, page.nextCursor);
        m_progress.setValue(cursorStoreKey, identity);
        if (!page.hasMore)
            break;
        if (page.nextCursor == cursor)
            co_return stuckCursor();
        cursor = page.nextCursor;
    }
    if (full && unknownLeftOut)
        qCWarning(log::sync, "full pull removes nothing: a record without a readable id was skipped");
    if (full && !unknownLeftOut) {
        auto finding = unlistedCards(connection, liveCards);
        const Result<QList<QUuid>> unlisted = co_await finding;
        if (!self || cancel.isCancelled())
            co_return cancelled();
        if (!unlisted)
            co_return BackendError(unlisted.error());
        auto removing = writeThroughMerger(
            &connection, cancel, [folders = liveFolders, cards = *unlisted](SyncPuller& merger) {
                return merger.removeUnlisted(folders, cards);
            });
        const Status removed = co_await removing;
        if (!self || (!removed && cancel.isCancelled()))
            co_return cancelled();
        if (!removed)
            co_return BackendError(removed.error());
    }
    if (firstEver && !liveCards.isEmpty()) {
        auto discarding = writeThroughMerger(
            &connection, cancel, [](SyncPuller& merger) { return merger.discardStarterContent(); });
        const Status discarded = co_await discarding;
        if (!self || (!discarded && cancel.isCancelled()))
            co_return cancelled();
        if (!discarded)
            co_return BackendError(discarded.error());
    }
    SyncProgress::setLastSuccessfulSyncDate(m_progress, now());
    co_return BackendResult<void>();
}

Status SyncPuller::saveRecord()
{
    return m_pageOpen ? Status() : m_store.save();
}

Status SyncPuller::saveRecordIfChanged()
{
    return m_store.context().hasChanges() ? saveRecord() : Status();
}

QCoro::Task<QHash<QUuid, SyncPuller::FetchedContent>>
SyncPuller::fetchContents(BackgroundStoreWork::HeldConnection& connection, QList<ClipDTO> clips,
                          CancellationToken cancel)
{
    QPointer<SyncPuller> self = this;
    const PulledClipContent content = m_remoteContent;
    // A card that keeps its own version needs nothing from the server, and one whose content
    // is here needs no download. The page's merge decides again under the lease; this only
    // spares needless downloads, so a failed read only costs them. Read off the GUI thread
    // in one go, apart from the program's objects: values refreshed into them here would
    // stand as unsaved changes over the merge, and a body may be large.
    struct Local {
        bool keeps = false;
        bool hasContent = false;
    };
    auto local = std::make_shared<QHash<QUuid, Local>>();
    // A page of inline text and deletions has nothing to read here.
    const bool mayDownload = std::any_of(clips.cbegin(), clips.cend(), mayNeedContent);
    if (mayDownload) {
        auto reading = connection.read([clips, content, local](ModelContext& context) -> Status {
            QHash<QUuid, ClipDTO> pulled;
            for (const ClipDTO& server : clips) {
                if (const auto id = RecordMerge::recordID(server.id); id && !server.deletedAt)
                    pulled.insert(*id, server);
            }
            const QList<QUuid> ids = pulled.keys();
            FetchDescriptor<ClipCard> byID;
            byID.predicate = CardKey::id.in(ids);
            auto found = context.fetch(byID);
            if (!found)
                return found.error();
            for (const auto& card : std::as_const(*found)) {
                const ClipDTO& server = pulled[card->id()];
                const bool keeps = RecordMerge::localWins(*card, server);
                local->insert(
                    card->id(),
                    {keeps,
                     !keeps && content.hasLocalContent(
                                   server, RecordMerge::cardType(server.primaryType), *card)});
            }
            return {};
        });
        co_await reading;
    }
    QHash<QUuid, FetchedContent> fetched;
    if (!self || cancel.isCancelled())
        co_return fetched;
    for (const ClipDTO& server : clips) {
        // Inline text is decoded by the page's merge, off this thread.
        if (!mayNeedContent(server))
            continue;
        const auto id = RecordMerge::recordID(server.id);
        if (!id)
            continue;
        const Local held = local->value(*id);
        if (held.keeps)
            continue;
        const ClipType type = RecordMerge::cardType(server.primaryType);
        auto fetching = content.content(server, *id, type, held.hasContent, cancel);
        QString text = co_await fetching;
        if (!self || cancel.isCancelled())
            co_return fetched;
        fetched.insert(*id, FetchedContent{held.hasContent, std::move(text)});
    }
    co_return fetched;
}

Status SyncPuller::mergePage(const SyncResponseDTO& page,
                             const QHash<QUuid, FetchedContent>& contents, QSet<QUuid>& liveFolders,
                             QSet<QUuid>& liveCards)
{
    // One lease and one transaction for the whole page: a failure anywhere leaves nothing
    // of it in the store, and the cursor stays where the last saved page left it.
    QSet<QUuid> folders;
    QSet<QUuid> cards;
    const Status merged = [&]() -> Status {
        m_pageOpen = true;
        const Status result = [&]() -> Status {
            for (const FolderDTO& folder : page.folders) {
                const auto id = RecordMerge::recordID(folder.id);
                if (id && !folder.deletedAt) {
                    folders.insert(*id);
                    if (Status cleaned = cleanUpSameName(folder); !cleaned)
                        return cleaned;
                }
                if (Status done = mergeFolderLocked(folder); !done)
                    return done;
            }
            if (Status looked = lookUpPage(page); !looked)
                return looked;
            for (const ClipDTO& card : page.clips) {
                const auto id = RecordMerge::recordID(card.id);
                if (!id)
                    continue;
                if (!card.deletedAt)
                    cards.insert(*id);
                if (Status done = mergeFetchedClip(card, *id, contents); !done)
                    return done;
            }
            return {};
        }();
        m_pageOpen = false;
        m_lookups.reset();
        if (!result)
            return result;
        return m_store.save();
    }();
    if (!merged) {
        m_pageOpen = false;
        m_store.context().rollback();
        return merged;
    }
    liveFolders.unite(folders);
    liveCards.unite(cards);
    return {};
}

QCoro::Task<Status> SyncPuller::mergePageUnderLease(BackgroundStoreWork::HeldConnection& connection,
                                                    const SyncResponseDTO& page,
                                                    const QHash<QUuid, FetchedContent>& contents,
                                                    QSet<QUuid>& liveFolders,
                                                    QSet<QUuid>& liveCards,
                                                    CancellationToken cancel)
{
    struct Merged {
        QSet<QUuid> folders;
        QSet<QUuid> cards;
    };
    // Everything the merger needs goes with it by value: the puller may go away meanwhile.
    // It answers this page's records alone: the pull's sets grow with every page.
    auto merged = std::make_shared<Merged>();
    auto merging =
        writeThroughMerger(&connection, cancel, [page, contents, merged](SyncPuller& merger) {
            return merger.mergePage(page, contents, merged->folders, merged->cards);
        });
    const Status status = co_await merging;
    if (status) {
        liveFolders.unite(merged->folders);
        liveCards.unite(merged->cards);
    }
    co_return status;
}

QCoro::Task<Status> SyncPuller::writeThroughMerger(BackgroundStoreWork::HeldConnection* connection,
                                                   CancellationToken cancel,
                                                   std::function<Status(SyncPuller& merger)> work)
{
    // Everything the merger needs goes with it by value: the puller may go away meanwhile.
    // What it kept comes back only with a write that held.
    auto kept = std::make_shared<KeptCards>();
    BackgroundStoreWork::Write write = [transport = m_transport, progress = &m_progress, work,
                                        kept](ClipLocalStore& store) {
        SyncPuller merger(store, transport, *progress);
        const Status done = work(merger);
        if (done)
            *kept = merger.takeKeptCards();
        return done;
    };
    // Nothing freezes while the write waits, so it waits as long as a write the user started.
    auto writing = connection
                       ? connection->write(this, cancel, userWritePatience(), std::move(write))
                       : BackgroundStoreWork::write(this, m_store, cancel, userWritePatience(),
                                                    std::move(write));
    const Status written = co_await writing;
    if (written && !kept->cards.isEmpty()) {
        m_kept.cards.unite(kept->cards);
        m_kept.folderName = kept->folderName;
    }
    co_return written;
}

Status SyncPuller::lookUpPage(const SyncResponseDTO& page)
{
    QList<QUuid> cardIDs;
    QList<QUuid> folderIDs;
    for (const ClipDTO& card : page.clips) {
        if (const auto id = RecordMerge::recordID(card.id))
            cardIDs.append(*id);
        if (const auto folderID = RecordMerge::recordID(card.folderId))
            folderIDs.append(*folderID);
    }
    // What this page removed is left out. Nothing else writes under the lease, so what is
    // read here is what the store holds and needs no refresh.
    auto cards = recordsByID<ClipCard>(m_store.context(), CardKey::id, cardIDs);
    if (!cards)
        return cards.error();
    auto folders = recordsByID<Folder>(m_store.context(), FolderKey::id, folderIDs);
    if (!folders)
        return folders.error();
    m_lookups = PageLookups{std::move(*cards), std::move(*folders)};
    return {};
}

Result<std::shared_ptr<ClipCard>> SyncPuller::localClip(const QUuid& id)
{
    if (m_lookups) {
        if (const auto looked = m_lookups->cards.constFind(id); looked != m_lookups->cards.cend())
            return *looked;
    }
    auto local = m_store.clip(id);
    if (!local)
        return local.error();
    if (*local) {
        if (Status refreshed = m_store.refresh(**local); !refreshed)
            return refreshed.error();
    }
    return *local;
}

Result<std::shared_ptr<Folder>> SyncPuller::localFolder(const QUuid& id)
{
    if (m_lookups) {
        if (const auto looked = m_lookups->folders.constFind(id);
            looked != m_lookups->folders.cend())
            return *looked;
    }
    return m_store.folder(id);
}

Status SyncPuller::mergeFetchedClip(const ClipDTO& server, const QUuid& id,
                                    const QHash<QUuid, FetchedContent>& contents)
{
    const Status merged = mergeLookedUpClip(server, id, contents);
    if (m_lookups)
        m_lookups->cards.remove(id);
    return merged;
}

Status SyncPuller::mergeLookedUpClip(const ClipDTO& server, const QUuid& id,
                                     const QHash<QUuid, FetchedContent>& contents)
{
    const ClipType type = RecordMerge::cardType(server.primaryType);
    const auto decision = decide(server, id, type);
    if (!decision)
        return decision.error();
    if (!decision->apply)
        return {};
    // Another writer may have changed the card since its content was fetched; a text whose
    // body was not fetched is stored awaiting its content, which the deferred fill brings.
    const auto fetched = contents.constFind(id);
    QString text;
    if (fetched != contents.cend() && fetched->hasLocalContent == decision->hasLocalContent)
        text = fetched->text;
    else if (server.contentInline && RecordMerge::isTextLike(type))
        text = QString::fromUtf8(*server.contentInline);
    return apply(server, id, type, std::move(text));
}

Status SyncPuller::cleanUpSameName(const FolderDTO& server)
{
    const QString name = server.name.trimmed();
    if (name.isEmpty())
        return {};
    const auto serverID = RecordMerge::recordID(server.id);
    return StoreWrite::withLock(m_store.context(), [&]() -> Status {
        auto folders = fetchAll<Folder>(m_store.context());
        if (!folders)
            return folders.error();
        for (const auto& folder : *folders) {
            if (folder->deletedAt() || folder->id() == serverID || folder->mayBeOnBackend() ||
                folder->name().trimmed().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Only the cards of a folder that may go are read, not the whole library.
            FetchDescriptor<ClipCard> inFolder;
            inFolder.predicate = CardKey::folderID == folder->id();
            inFolder.includePendingChanges = true;
            auto cards = m_store.context().fetch(inFolder);
            if (!cards)
                return cards.error();
            QList<std::shared_ptr<ClipCard>> own;
            for (const auto& card : *cards) {
                if (!card->deletedAt())
                    own.append(card);
            }
            if (Status refreshed = ClipCard::refreshFromStore(own, m_store.context()); !refreshed)
                return refreshed;
            const bool untouched = std::all_of(own.begin(), own.end(), [](const auto& card) {
                return StarterFolders::isUntouchedCard(*card);
            });
            if (untouched) {
                if (Status deleted = m_store.deleteFolder(folder); !deleted)
                    return deleted;
            }
        }
        return saveRecord();
    });
}

QCoro::Task<Status> SyncPuller::mergeFolder(FolderDTO server, CancellationToken cancel)
{
    RecordMerge::fitLimits(server);
    auto merging = writeThroughMerger(
        nullptr, cancel, [server](SyncPuller& merger) { return merger.mergeFolderLocked(server); });
    const Status merged = co_await merging;
    co_return merged;
}

Status SyncPuller::mergeFolderLocked(const FolderDTO& server)
{
    const auto id = RecordMerge::recordID(server.id);
    if (!id)
        return {};
    auto local = m_store.folder(*id);
    if (!local)
        return local.error();
    if (server.deletedAt) {
        if (!*local)
            return {};
        if (Status kept = keepLocalCards(*local, server); !kept)
            return kept;
        return FolderDeletion::remove({*local}, m_store, true);
    }
    if (*local && RecordMerge::localWins(**local, server)) {
        if (RecordMerge::markServerKnown(**local))
            return saveRecord();
        return {};
    }
    std::shared_ptr<Folder> folder = *local;
    if (!folder) {
        folder = Folder::make(server.name, server.sortOrder);
        folder->setId(*id);
        if (Status inserted = m_store.context().insert(folder); !inserted)
            return inserted;
    }
    RecordMerge::applyFolder(*folder, server);
    return saveRecord();
}

Status SyncPuller::keepLocalCards(const std::shared_ptr<Folder>& folder, const FolderDTO& server)
{
    FetchDescriptor<ClipCard> inFolder;
    inFolder.predicate = CardKey::folderID == folder->id() && CardKey::deletedAt.isNull();
    inFolder.includePendingChanges = true;
    auto cards = m_store.context().fetch(inFolder);
    if (!cards)
        return cards.error();
    if (Status refreshed = ClipCard::refreshFromStore(*cards, m_store.context()); !refreshed)
        return refreshed;
    // A card the server never had would be lost everywhere with the folder. One it had
    // is deleted there for good, and the backend never takes it back under its id: when
    // it was changed here after the deletion, that change lives on in a new card, and the
    // card itself goes with the folder as the server has it.
    QList<std::shared_ptr<ClipCard>> keeping;
    QList<std::shared_ptr<ClipCard>> changed;
    for (const auto& card : std::as_const(*cards)) {
        if (card->deletedAt() || card->folderID() != folder->id())
            continue;
        if (!card->serverKnown())
            keeping.append(card);
        else if (card->needsSync() && RecordMerge::changedAfterDeletion(
                                          card->updatedAt(), server.updatedAt, server.deletedAt))
            changed.append(card);
    }
    if (keeping.isEmpty() && changed.isEmpty())
        return {};
    // Image files copied for cards that are not saved after all belong to nobody.
    QList<QUuid> copies;
    const auto failed = [&](const Error& error) -> Status {
        for (const QUuid& id : std::as_const(copies))
            m_store.images().deleteFiles(id);
        return error;
    };
    for (const auto& card : std::as_const(changed)) {
        auto copy = newCardFrom(*card);
        if (!copy)
            return failed(copy.error());
        copies.append((*copy)->id());
        if (Status inserted = m_store.context().insert(*copy); !inserted)
            return failed(inserted.error());
        card->setNeedsSync(false);
        keeping.append(*copy);
    }
    auto target = keepingFolder(folder->id());
    if (!target)
        return failed(target.error());
    // In the order the folder showed them, which the move keeps at the front of the other.
    std::sort(keeping.begin(), keeping.end(),
              [](const auto& a, const auto& b) { return ClipCard::folderOrder(a, b); });
    auto moved = CardMove::move(keeping, *target, m_store.context(),
                                [this](ModelContext&) { return m_store.save(); });
    if (!moved)
        return failed(moved.error());
    for (const auto& card : std::as_const(keeping))
        m_kept.cards.insert(card->id());
    m_kept.folderName = (*target)->name();
    qCInfo(log::sync, "folder deleted on the server: %lld cards kept in another folder",
           qlonglong(keeping.size()));
    return {};
}

Result<std::shared_ptr<ClipCard>> SyncPuller::newCardFrom(const ClipCard& card)
{
    const QUuid id = QUuid::createUuid();
    // The copy holds image files of its own: the original's go with it.
    bool hasFile = false;
    const ImageStore& images = m_store.images();
    for (const BlobKind kind : {BlobKind::original, BlobKind::thumbnail}) {
        if (!images.exists(card.id(), kind))
            continue;
        const std::optional<QByteArray> bytes = images.data(card.id(), kind);
        if (!bytes || !images.store(*bytes, id, kind)) {
            images.deleteFiles(id);
            return posixError(EIO, QStringLiteral("the image of a card kept from a deleted "
                                                  "folder could not be copied"));
        }
        hasFile = hasFile || kind == BlobKind::original;
    }
    auto copy = std::make_shared<ClipCard>(ClipCard::NewRecord{});
    copy->setId(id);
    copy->setTitle(card.title());
    copy->setContent(card.content());
    copy->setPreviewText(card.previewText());
    copy->setTypeRawValue(card.typeRawValue());
    copy->setCanonicalMime(card.canonicalMime());
    copy->setCanonicalUTI(card.canonicalUTI());
    copy->setRepresentationsData(card.representationsData());
    copy->setFolderID(card.folderID());
    copy->setFolder(card.folder());
    copy->setSortKey(card.sortKey());
    // The content goes out again from here when it is here; a blob the server held for
    // the deleted card is named only when nothing else has the content.
    const bool contentHere = card.hasBinaryContent() ? hasFile : !card.content().isEmpty();
    copy->setBlobID(contentHere ? std::nullopt : card.blobID());
    copy->setByteSize(card.byteSize());
    copy->setCreatedAt(card.createdAt());
    copy->setUpdatedAt(card.updatedAt());
    copy->setLastUsedAt(card.lastUsedAt());
    copy->setNeedsSync(true);
    copy->setServerKnown(false);
    copy->setPushAttempted(false);
    copy->setExtensionUploadPending(false);
    return copy;
}

Result<std::shared_ptr<Folder>> SyncPuller::keepingFolder(const QUuid& leaving)
{
    FetchDescriptor<Folder> live;
    live.predicate = FolderKey::deletedAt.isNull() && FolderKey::id != leaving;
    live.sortBy = Folder::displayOrder();
    live.includePendingChanges = true;
    auto folders = m_store.context().fetch(live);
    if (!folders)
        return folders.error();
    // The main window's folder when it is another live one, else the first, as a paste does.
    if (const auto chosen = ExtensionPreferences::appFolderID()) {
        for (const auto& folder : std::as_const(*folders)) {
            if (folder->id() == *chosen)
                return folder;
        }
    }
    if (!folders->isEmpty())
        return folders->first();
    // Nothing else is left: a new folder, pushed with the cards, under the name a library
    // starts with.
    auto made = Folder::make(StarterFolders::folderNames().first(), 0);
    if (Status inserted = m_store.context().insert(made); !inserted)
        return inserted.error();
    return made;
}

QCoro::Task<Status> SyncPuller::mergeClip(ClipDTO server, CancellationToken cancel)
{
    QPointer<SyncPuller> self = this;
    const auto id = RecordMerge::recordID(server.id);
    if (!id || !RecordMerge::fitLimits(server))
        co_return Status();
    const ClipType type = RecordMerge::cardType(server.primaryType);
    auto decision = std::make_shared<Decision>();
    auto deciding = writeThroughMerger(
        nullptr, cancel, [server, id = *id, type, decision](SyncPuller& merger) -> Status {
            auto decided = merger.decide(server, id, type);
            if (!decided)
                return decided.error();
            *decision = *decided;
            return {};
        });
    const Status decided = co_await deciding;
    if (!self)
        co_return Status(cancelled().other() ? *cancelled().other() : Error{});
    if (!decided)
        co_return decided;
    if (!decision->apply)
        co_return Status();
    const PulledClipContent content = m_remoteContent;
    auto fetching = content.content(server, *id, type, decision->hasLocalContent, cancel);
    QString text = co_await fetching;
    if (!self)
        co_return Status(cancelled().other() ? *cancelled().other() : Error{});
    auto applying = writeThroughMerger(
        nullptr, cancel, [server, id = *id, type, text = std::move(text)](SyncPuller& merger) {
            return merger.apply(server, id, type, text);
        });
    const Status applied = co_await applying;
    co_return applied;
}

Result<SyncPuller::Decision> SyncPuller::decide(const ClipDTO& server, const QUuid& id,
                                                ClipType type)
{
    auto local = localClip(id);
    if (!local)
        return local.error();
    const std::shared_ptr<ClipCard> card = *local;
    if (server.deletedAt) {
        if (card)
            m_store.deleteClip(card);
        if (Status saved = saveRecord(); !saved)
            return saved.error();
        return Decision{};
    }
    if (card && RecordMerge::localWins(*card, server)) {
        RecordMerge::markServerKnown(*card);
        if (Status saved = saveRecordIfChanged(); !saved)
            return saved.error();
        return Decision{};
    }
    Decision decision{true, card && m_remoteContent.hasLocalContent(server, type, *card)};
    if (Status saved = saveRecordIfChanged(); !saved)
        return saved.error();
    return decision;
}

Status SyncPuller::apply(const ClipDTO& server, const QUuid& id, ClipType type, QString content)
{
    auto local = localClip(id);
    if (!local)
        return local.error();
    std::shared_ptr<ClipCard> card = *local;
    if (card) {
        // The card may have changed while its content was fetched.
        if (RecordMerge::localWins(*card, server)) {
            RecordMerge::markServerKnown(*card);
            return saveRecordIfChanged();
        }
    }
    const auto folderID = RecordMerge::recordID(server.folderId);
    std::shared_ptr<Folder> folder;
    if (folderID) {
        auto found = localFolder(*folderID);
        if (!found)
            return found.error();
        folder = *found;
    }
    if (folder && folder->deletedAt()) {
        if (!card)
            m_store.images().deleteFiles(id);
        return saveRecordIfChanged();
    }
    const QString body = RecordMerge::contentToStore(content, type, server, card.get());
    // A key that is not one places the card as a new card of its folder is placed.
    ClipDTO placed = server;
    if (const auto key = RecordMerge::placedSortKey(server, card.get())) {
        placed.sortKey = *key;
    } else if (folderID) {
        auto front = ClipCard::frontKey(*folderID, m_store.context());
        if (!front)
            return front.error();
        placed.sortKey = *front;
    } else {
        placed.sortKey = SortKeys::pad(SortKeys::base);
    }
    if (!card) {
        card = ClipCard::make(placed.title.value_or(QString()), body, type, nullptr);
        card->setId(id);
        if (Status inserted = m_store.context().insert(card); !inserted)
            return inserted;
    }
    RecordMerge::applyClip(*card, placed, body, type, folderID, folder);
    return saveRecord();
}

QCoro::Task<Result<QList<QUuid>>>
SyncPuller::unlistedCards(BackgroundStoreWork::HeldConnection& connection, QSet<QUuid> listed)
{
    // The whole library is scanned, off the GUI thread. The round's "sync" lease keeps any
    // other process from marking cards known meanwhile.
    auto ids = std::make_shared<QList<QUuid>>();
    auto scanning = connection.read([listed, ids](ModelContext& context) {
        auto found = serverKnownCardsExcept(context, listed);
        if (!found)
            return Status(found.error());
        *ids = std::move(*found);
        return Status();
    });
    const Status scanned = co_await scanning;
    if (!scanned)
        co_return scanned.error();
    co_return *ids;
}

Status SyncPuller::removeUnlisted(const QSet<QUuid>& folders, const QList<QUuid>& unlisted)
{
    ModelContext& context = m_store.context();
    if (!unlisted.isEmpty()) {
        FetchDescriptor<ClipCard> candidates;
        candidates.predicate = CardKey::id.in(unlisted);
        auto cards = context.fetch(candidates);
        if (!cards)
            return cards.error();
        if (Status refreshed = ClipCard::refreshFromStore(*cards, context); !refreshed)
            return refreshed;
        for (const auto& card : std::as_const(*cards)) {
            if (card->serverKnown())
                m_store.deleteClip(card);
        }
    }
    auto allFolders = fetchAll<Folder>(context);
    if (!allFolders)
        return allFolders.error();
    for (const auto& folder : *allFolders) {
        if (folder->serverKnown() && !folders.contains(folder->id())) {
            if (Status removed = FolderDeletion::remove({folder}, m_store, true); !removed)
                return removed;
        }
    }
    return m_store.save();
}

Status SyncPuller::discardStarterContent()
{
    ModelContext& context = m_store.context();
    // Only the starter cards and the cards of starter folders are read: the account's own
    // library has just arrived and may be large.
    const QList<QUuid> starterIDs = StarterFolders::starterCardIDs();
    FetchDescriptor<ClipCard> starterCards;
    starterCards.predicate = CardKey::id.in(starterIDs);
    auto found = context.fetch(starterCards);
    if (!found)
        return found.error();
    const QList<std::shared_ptr<ClipCard>> starters = *found;
    if (Status refreshed = ClipCard::refreshFromStore(starters, context); !refreshed)
        return refreshed;
    auto allFolders = fetchAll<Folder>(context);
    if (!allFolders)
        return allFolders.error();
    const QHash<QUuid, QString> starterFolderNames = StarterFolders::starterFolders();
    QList<std::shared_ptr<Folder>> folders;
    for (const auto& folder : *allFolders) {
        if (folder->deletedAt() || !starterFolderNames.contains(folder->id()) ||
            starterFolderNames.value(folder->id()) != folder->name())
            continue;
        FetchDescriptor<ClipCard> inFolder;
        inFolder.predicate = CardKey::folderID == folder->id();
        auto own = context.fetch(inFolder);
        if (!own)
            return own.error();
        const bool untouched =
            std::all_of(own->begin(), own->end(), [&](const std::shared_ptr<ClipCard>& card) {
                return card->folderID() != folder->id() || card->deletedAt() ||
                       (starterIDs.contains(card->id()) && StarterFolders::isUntouchedCard(*card));
            });
        if (untouched)
            folders.append(folder);
    }
    QSet<QUuid> folderIDs;
    for (const auto& folder : folders) {
        folderIDs.insert(folder->id());
        if (Status deleted = m_store.deleteFolder(folder); !deleted)
            return deleted;
    }
    qsizetype cardCount = 0;
    for (const auto& card : starters) {
        if (card->deletedAt() || !StarterFolders::isUntouchedCard(*card))
            continue;
        ++cardCount;
        if (!card->folderID() || !folderIDs.contains(*card->folderID()))
            m_store.deleteClip(card);
    }
    if (Status saved = m_store.save(); !saved)
        return saved;
    if (!folders.isEmpty() || cardCount > 0)
        qCInfo(log::sync,
               "starter content discarded: account already has cards (%ld folders, %ld cards)",
               long(folders.size()), long(cardCount));
    return {};
}

} // namespace pinora
