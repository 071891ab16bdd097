/*
 * Creates folders and answers questions about them and their cards. A folder from make() has its
 * ID, times and sync flags set but is in no context, so the caller still has to insert it.
 */
#include "Folder.h"

#include "ClipCard.h"
#include "ModelContext.h"

namespace pinora {

std::shared_ptr<Folder> Folder::make(const QString& name, qint64 sortOrder)
{
    auto folder = std::make_shared<Folder>(NewRecord{});
    folder->setId(QUuid::createUuid());
    folder->setName(name);
    folder->setSortOrder(sortOrder);
    folder->setCreatedAt(QDateTime::currentDateTimeUtc());
    folder->setUpdatedAt(QDateTime::currentDateTimeUtc());
    folder->setNeedsSync(true);
    folder->setServerKnown(false);
    return folder;
}

bool Folder::mayBeOnBackend() const
{
    // An attempted push counts as well, since it may have arrived without being confirmed.
    return serverKnown() || pushAttempted();
}

QList<std::shared_ptr<ClipCard>> Folder::cards() const
{
    QList<std::shared_ptr<ClipCard>> out;
    for (const auto& stored : storedCards()) {
        // Stored entries that are not a ClipCard are left out silently.
        if (auto card = std::dynamic_pointer_cast<ClipCard>(stored))
            out.append(std::move(card));
    }
    return out;
}

QList<SortDescriptor<FolderRow>> Folder::displayOrder()
{
    // The id settles ties: two folders with sortOrder 3 keep the same order in each fetch.
    return {FolderKey::sortOrder.ascending(), FolderKey::id.ascending()};
}

QList<std::shared_ptr<Folder>> Folder::live(ModelContext& context)
{
    FetchDescriptor<Folder> descriptor;
    descriptor.predicate = FolderKey::deletedAt.isNull();
    descriptor.sortBy = displayOrder();
    auto folders = context.fetch(descriptor);
    // The error is dropped here; a caller that must tell failure from an empty library has to
    // fetch for itself.
    return folders ? *folders : QList<std::shared_ptr<Folder>>{};
}

} // namespace pinora
