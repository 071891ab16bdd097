#pragma once

#include "ImageStore.h"
#include "Result.h"

#include <QSet>
#include <QUuid>

#include <memory>

namespace pinora {

class ClipCard;
class Folder;
class ModelContext;

// The local store as the sync engine and folder deletion see it: one model context paired
// with the image blob store. Removing a card record for good must also remove its blob
// files, but only once the removal is really saved; otherwise a failed save would leave a
// card whose image is gone. So the ids of removed cards wait here until a save succeeds,
// and then only those that no card record holds any more lose their files.
//
// No lock: use it on the thread that owns the context. Dropping the adapter saves nothing
// and forgets the pending ids; their files are left to the orphan cleanup.
class ClipLocalStore final {
public:
    ClipLocalStore(ModelContext& context, ImageStore images);
    ClipLocalStore(const ClipLocalStore&) = delete;
    ClipLocalStore& operator=(const ClipLocalStore&) = delete;

    ModelContext& context() const { return m_context; }
    const ImageStore& images() const { return m_images; }

    // The record with that id, soft-deleted ones and ones inserted but not saved yet
    // included; null when there is none.
    Result<std::shared_ptr<Folder>> folder(const QUuid& id) const;
    Result<std::shared_ptr<ClipCard>> clip(const QUuid& id) const;

    // Brings the card up to date with what the store holds now.
    Status refresh(ClipCard& card) const;

    // Removes the record (not a soft deletion) on the next save.
    void deleteClip(const std::shared_ptr<ClipCard>& card);
    // Removes the folder and every card whose folderID names it, also cards that lost their
    // folder link, on the next save. On a fetch error nothing has changed.
    Status deleteFolder(const std::shared_ptr<Folder>& folder);

    // Saves the context, then deletes the blob files of removed cards that no record holds
    // any more. Cards deleted on the context directly are included. After a failed save,
    // or a failed look-up of what still exists, the ids stay pending for the next save.
    Status save();

    // For writers that remove cards on the context themselves (folder deletion).
    void addPendingAssetDeletion(const QUuid& clipID) { m_pendingAssetDeletions.insert(clipID); }
    const QSet<QUuid>& pendingAssetDeletions() const { return m_pendingAssetDeletions; }

private:
    void collectDeletedCards();
    Status deleteOrphanedAssets();

    ModelContext& m_context;
    const ImageStore m_images;
    QSet<QUuid> m_pendingAssetDeletions;
};

} // namespace pinora
