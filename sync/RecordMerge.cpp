#include "RecordMerge.h"

#include "ClipCard.h"
#include "Folder.h"
#include "UuidText.h"

namespace pinora::RecordMerge {

std::optional<QUuid> recordID(const QString& text)
{
    return parseUuid(text);
}

ClipType cardType(const QString& primaryType)
{
    return clipTypeFromRawValue(primaryType).value_or(ClipType::other);
}

bool isTextLike(ClipType type)
{
    return type != ClipType::image && type != ClipType::other;
}

bool localWins(const std::optional<QDateTime>& localDeletedAt, bool localNeedsSync,
               const QDateTime& localUpdatedAt, const QDateTime& serverUpdatedAt)
{
    if (localDeletedAt)
        return true;
    return localNeedsSync && localUpdatedAt > serverUpdatedAt;
}

bool localWins(const Folder& local, const FolderDTO& server)
{
    return localWins(local.deletedAt(), local.needsSync(), local.updatedAt(), server.updatedAt);
}

bool localWins(const ClipCard& local, const ClipDTO& server)
{
    return localWins(local.deletedAt(), local.needsSync(), local.updatedAt(), server.updatedAt);
}

namespace {

template <typename Record> bool markKnown(Record& local)
{
    if (local.serverKnown())
        return false;
    local.setServerKnown(true);
    return true;
}

} // namespace

bool markServerKnown(Folder& local)
{
    return markKnown(local);
}

bool markServerKnown(ClipCard& local)
{
    return markKnown(local);
}

void applyFolder(Folder& folder, const FolderDTO& server)
{
    folder.setName(server.name);
    folder.setSortOrder(server.sortOrder);
    folder.setCreatedAt(server.createdAt);
    folder.setUpdatedAt(server.updatedAt);
    folder.setDeletedAt(server.deletedAt);
    folder.setNeedsSync(false);
    folder.setServerKnown(true);
}

QString contentToStore(const QString& pulledContent, ClipType type, const ClipDTO& server,
                       const ClipCard* local)
{
    if (!pulledContent.isEmpty() || !isTextLike(type) || !server.blobId || !local)
        return pulledContent;
    if (local->blobID() == server.blobId && local->type() == type && !local->content().isEmpty())
        return local->content();
    return pulledContent;
}

QList<ClipRepresentation> representations(const std::optional<QList<RepresentationDTO>>& server)
{
    QList<ClipRepresentation> list;
    if (!server)
        return list;
    for (const RepresentationDTO& element : *server) {
        if (auto representation = element.clipRepresentation())
            list.append(*representation);
    }
    return list;
}

void applyClip(ClipCard& card, const ClipDTO& server, const QString& content, ClipType type,
               const std::optional<QUuid>& folderID, const std::shared_ptr<Folder>& folder)
{
    card.setTitle(server.title.value_or(QString()));
    card.setContent(content);
    card.setType(type);
    card.refreshPreview();
    card.setCanonicalMime(server.canonicalMime);
    card.setCanonicalUTI(server.canonicalUti.value_or(QString()));
    card.setRepresentations(representations(server.representations));
    card.setBlobID(server.blobId);
    card.setByteSize(server.byteSize.value_or(0));
    card.setSortKey(server.sortKey);
    card.setCreatedAt(server.createdAt);
    card.setUpdatedAt(server.updatedAt);
    card.setDeletedAt(server.deletedAt);
    card.setFolderID(folderID);
    card.setFolder(folder);
    card.setNeedsSync(false);
    card.setServerKnown(true);
    card.setExtensionUploadPending(false);
}

} // namespace pinora::RecordMerge
