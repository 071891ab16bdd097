/*
 * Looks up, refreshes and removes records of one context, and ties the deletion of image files to
 * that context's saves. Removing a card only marks it on the context and puts its id in the
 * pending set. save() adds cards removed on the context directly, saves, asks the store which
 * pending ids still exist and deletes the files of the others. The ids are gathered before the
 * save, so a failed save already has them waiting.
 */
#include "ClipLocalStore.h"

#include "ClipCard.h"
#include "Folder.h"
#include "ModelContext.h"

namespace pinora {
namespace {

template <typename Model, typename Key>
Result<std::shared_ptr<Model>> firstWithID(ModelContext& context, const Key& idKey, const QUuid& id)
{
    FetchDescriptor<Model> descriptor;
    descriptor.predicate = idKey == id;
    // The sync engine inserts records and looks them up again before it saves.
    descriptor.includePendingChanges = true;
    auto found = context.fetch(descriptor);
    if (!found)
        return found.error();
    return found->isEmpty() ? nullptr : found->first();
}

} // namespace

ClipLocalStore::ClipLocalStore(ModelContext& context, ImageStore images)
    : m_context(context), m_images(std::move(images))
{
}

Result<std::shared_ptr<Folder>> ClipLocalStore::folder(const QUuid& id) const
{
    return firstWithID<Folder>(m_context, FolderKey::id, id);
}

Result<std::shared_ptr<ClipCard>> ClipLocalStore::clip(const QUuid& id) const
{
    return firstWithID<ClipCard>(m_context, CardKey::id, id);
}

Status ClipLocalStore::refresh(ClipCard& card) const
{
    return card.refreshFromStore(m_context);
}

void ClipLocalStore::deleteClip(const std::shared_ptr<ClipCard>& card)
{
    m_pendingAssetDeletions.insert(card->id());
    m_context.remove(card);
}

Status ClipLocalStore::deleteFolder(const std::shared_ptr<Folder>& folder)
{
    FetchDescriptor<ClipCard> descriptor;
    // Soft-deleted cards match too; left out, they would stay behind naming a folder that is gone.
    descriptor.predicate = CardKey::folderID == folder->id();
    descriptor.includePendingChanges = true;
    // Only the ids are needed; the bodies of large image cards stay on disk.
    descriptor.fetchOnly(CardKey::id);
    auto cards = m_context.fetch(descriptor);
    if (!cards)
        return cards.error();
    for (const auto& card : std::as_const(*cards))
        deleteClip(card);
    m_context.remove(folder);
    return {};
}

Status ClipLocalStore::save()
{
    collectDeletedCards();
    if (auto saved = m_context.save(); !saved)
        return saved;
    if (m_pendingAssetDeletions.isEmpty())
        return {};
    // The records are already saved here, so an error from this step does not mean that the save
    // was undone.
    return deleteOrphanedAssets();
}

void ClipLocalStore::collectDeletedCards()
{
    for (const auto& model : m_context.deletedModels()) {
        if (auto card = std::dynamic_pointer_cast<ClipCard>(model))
            m_pendingAssetDeletions.insert(card->id());
    }
}

Status ClipLocalStore::deleteOrphanedAssets()
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id.in(m_pendingAssetDeletions.values());
    descriptor.fetchOnly(CardKey::id);
    auto remaining = m_context.fetch(descriptor);
    if (!remaining)
        return remaining.error();
    // Emptied only once the fetch has succeeded, so the return above keeps the ids. With A and B
    // pending and B still stored, only A's files go and neither id stays pending.
    QSet<QUuid> orphaned = std::exchange(m_pendingAssetDeletions, {});
    // A record that is still there (deleted and inserted again under the same id) keeps
    // its files, and its id is not tried again.
    for (const auto& card : std::as_const(*remaining))
        orphaned.remove(card->id());
    for (const QUuid& id : std::as_const(orphaned))
        m_images.deleteFiles(id);
    return {};
}

} // namespace pinora
