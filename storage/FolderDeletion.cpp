/*
 * Deletes folders together with their cards in two steps: every record is first marked as deleted
 * and saved, then the rows that need not outlive the deletion are removed and saved again. The
 * whole of it runs under one StoreWrite lock, so the choice of which cards to keep and both saves
 * belong together. A snapshot taken before the first change puts the objects back when the first
 * save fails; after that save only a rollback of the context applies.
 */
#include "FolderDeletion.h"

#include "ClipCard.h"
#include "ClipLocalStore.h"
#include "Folder.h"
#include "ModelContext.h"
#include "StoreWrite.h"

#include <QSet>

namespace pinora::FolderDeletion {

namespace {

struct FolderValues {
    std::shared_ptr<Folder> folder;
    std::optional<QDateTime> deletedAt;
    QDateTime updatedAt;
    bool needsSync = true;
};

struct CardValues {
    std::shared_ptr<ClipCard> card;
    QDateTime updatedAt;
    bool needsSync = true;
    std::optional<QDateTime> deletedAt;
};

// Kept only for cards that are detached below; the other cards never have their folder changed, so
// there is no link to put back.
struct CardLink {
    std::shared_ptr<ClipCard> card;
    std::optional<QUuid> folderID;
    std::shared_ptr<Folder> folder;
};

// Everything the marking pass changes, as it was before.
struct Snapshot {
    QList<FolderValues> folders;
    QList<CardValues> cards;
    QList<CardLink> keptLinks;

    // Writes the old values back through the shared pointers, so whoever else holds these objects
    // sees the values from before the marking too. It changes objects only and saves nothing.
    void restore() const
    {
        for (const auto& values : folders) {
            values.folder->setDeletedAt(values.deletedAt);
            values.folder->setUpdatedAt(values.updatedAt);
            values.folder->setNeedsSync(values.needsSync);
        }
        for (const auto& values : cards) {
            values.card->setUpdatedAt(values.updatedAt);
            values.card->setNeedsSync(values.needsSync);
            values.card->setDeletedAt(values.deletedAt);
        }
        for (const auto& link : keptLinks) {
            link.card->setFolderID(link.folderID);
            link.card->setFolder(link.folder);
        }
    }
};

// Runs one fetch per folder and stops at the first error, so a caller never works with part of the
// cards. Pending changes are included, so a card put into the folder but not saved yet is found as
// well.
Result<QList<std::shared_ptr<ClipCard>>> cardsOf(const QList<std::shared_ptr<Folder>>& folders,
                                                 ModelContext& context)
{
    QList<std::shared_ptr<ClipCard>> out;
    for (const auto& folder : folders) {
        FetchDescriptor<ClipCard> descriptor;
        descriptor.predicate = CardKey::folderID == folder->id();
        descriptor.includePendingChanges = true;
        auto fetched = context.fetch(descriptor);
        if (!fetched)
            return fetched.error();
        out.append(*fetched);
    }
    return out;
}

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace

Status remove(const QList<std::shared_ptr<Folder>>& folders, ClipLocalStore& store,
              bool permanently)
{
    ModelContext& context = store.context();
    return StoreWrite::withLock(context, [&]() -> Status {
        auto fetched = cardsOf(folders, context);
        if (!fetched)
            return fetched.error();
        const QList<std::shared_ptr<ClipCard>>& cards = *fetched;
        // Has to come before the flags are read and the snapshot is taken, since both build on the
        // values the cards hold after it.
        if (Status refreshed = ClipCard::refreshFromStore(cards, context); !refreshed)
            return refreshed;

        // The backend must still hear of these deletions, so their records outlive the folder.
        QSet<QUuid> kept;
        for (const auto& card : cards) {
            // Both conditions are needed: a card with nothing left to sync, or one that cannot be
            // on the backend, has no deletion to report and its row can go.
            if (card->needsSync() && card->mayBeOnBackend())
                kept.insert(card->id());
        }

        Snapshot snapshot;
        for (const auto& folder : folders)
            snapshot.folders.append(
                {folder, folder->deletedAt(), folder->updatedAt(), folder->needsSync()});
        for (const auto& card : cards) {
            snapshot.cards.append({card, card->updatedAt(), card->needsSync(), card->deletedAt()});
            if (kept.contains(card->id()))
                snapshot.keptLinks.append({card, card->folderID(), card->folder()});
        }

        for (const auto& folder : folders) {
            folder->setDeletedAt(now());
            folder->setUpdatedAt(now());
            folder->setNeedsSync(!permanently);
        }
        for (const auto& card : cards) {
            const bool keep = kept.contains(card->id());
            card->setDeletedAt(now());
            card->setUpdatedAt(now());
            // With `permanently` false every card gets true. With it true, a kept card still gets
            // true while the others get false, as the folders do.
            card->setNeedsSync(!permanently || keep);
            if (keep) {
                // Detached first, so that removing the folder row cannot take it along.
                card->setFolder(nullptr);
                card->setFolderID(std::nullopt);
            }
        }

        if (Status saved = store.save(); !saved) {
            snapshot.restore();
            return saved;
        }

        for (const auto& card : cards) {
            if (kept.contains(card->id()))
                continue;
            store.addPendingAssetDeletion(card->id());
            context.remove(card);
        }
        if (permanently) {
            for (const auto& folder : folders)
                context.remove(folder);
        }
        // The snapshot is of no use here: the marks are already committed, and restoring it would
        // make the objects disagree with the store.
        if (Status saved = store.save(); !saved) {
            context.rollback();
            return saved;
        }
        return {};
    });
}

} // namespace pinora::FolderDeletion
