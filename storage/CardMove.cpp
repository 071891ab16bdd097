/*
 * Under the write lock, move drops the cards already in the folder, refreshes the rest, reads the
 * target's order, takes snapshots, then gives each card a front key and saves once. The snapshots
 * come after the refresh, so undoing a move returns to the refreshed state and not to what the
 * caller held before. When a key or the save fails, all of them are restored before the error is
 * returned.
 */
#include "CardMove.h"

#include "ClipCard.h"
#include "ClipCreation.h"
#include "Folder.h"
#include "ModelContext.h"
#include "StoreWrite.h"

namespace pinora::CardMove {

namespace {

void restoreAll(const QList<Snapshot>& snapshots)
{
    for (const auto& snapshot : snapshots)
        snapshot.restore();
}

} // namespace

Snapshot Snapshot::of(const std::shared_ptr<ClipCard>& card)
{
    // The values follow the member order of Snapshot; a field added there needs its place here and
    // in restore().
    return {card,
            card->folderID(),
            card->folder(),
            card->sortKey(),
            card->updatedAt(),
            card->needsSync()};
}

void Snapshot::restore() const
{
    card->setFolderID(folderID);
    card->setFolder(folder);
    card->setSortKey(sortKey);
    card->setUpdatedAt(updatedAt);
    card->setNeedsSync(needsSync);
}

Result<int> move(const QList<std::shared_ptr<ClipCard>>& cards,
                 const std::shared_ptr<Folder>& folder, ModelContext& context, const Save& save)
{
    return StoreWrite::withLock(context, [&]() -> Result<int> {
        if (!folder || folder->deletedAt())
            return ClipCreation::error(ClipCreation::Failure::missingFolder);
        const QUuid folderID = folder->id();

        QList<std::shared_ptr<ClipCard>> moving;
        for (const auto& card : cards) {
            if (card->folderID() != folderID)
                moving.append(card);
        }
        if (moving.isEmpty())
            return 0;

        if (Status refreshed = ClipCard::refreshFromStore(moving, context); !refreshed)
            return refreshed.error();
        auto target = ClipCard::orderedForWriting(folderID, context);
        if (!target)
            return target.error();

        // frontKey may renumber the target folder; every card it can touch is one of these.
        QList<Snapshot> snapshots;
        snapshots.reserve(target->size() + moving.size());
        for (const auto& card : std::as_const(*target))
            snapshots.append(Snapshot::of(card));
        // A card may be in the list twice, but both snapshots predate the changes and hold the
        // same values, so restoring both does no harm.
        for (const auto& card : std::as_const(moving))
            snapshots.append(Snapshot::of(card));

        // Each card goes in front of the one placed before it, so walking backwards leaves
        // the moved cards first, in the order given.
        for (auto it = moving.crbegin(); it != moving.crend(); ++it) {
            ClipCard& card = **it;
            // Holds for a card listed twice, or one the refresh showed to be in the folder
            // already. Given A, B, A, the walk places A, then B in front of it, and skips the
            // first A, which leaves B, A.
            if (card.folderID() == folderID)
                continue;
            auto key = ClipCard::frontKey(folderID, context);
            if (!key) {
                restoreAll(snapshots);
                return key.error();
            }
            card.setFolderID(folderID);
            card.setFolder(folder);
            card.setSortKey(*key);
            card.setUpdatedAt(QDateTime::currentDateTimeUtc());
            card.setNeedsSync(true);
        }

        if (Status saved = save(context); !saved) {
            restoreAll(snapshots);
            return saved.error();
        }
        return int(moving.size());
    });
}

} // namespace pinora::CardMove
