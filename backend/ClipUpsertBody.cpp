/*
 * Copies a card's fields into the upsert DTO, passing the title and type identifier through the
 * wire limits and turning the bytes of each representation into Base64 text.
 */
#include "ClipUpsertBody.h"

#include "ClipCard.h"
#include "RepresentationDTO.h"
#include "SyncLimits.h"

namespace pinora {

ClipUpsertDTO clipUpsertBody(const ClipCard& card, const QString& deviceID)
{
    ClipUpsertDTO body;
    // Identifiers travel in lower case and without braces; for a card in no folder, folderId keeps
    // its default.
    if (const auto folderID = card.folderID())
        body.folderId = folderID->toString(QUuid::WithoutBraces).toLower();
    body.createdAt = card.createdAt();
    body.updatedAt = card.updatedAt();
    body.deviceId = deviceID;
    body.primaryType = rawValue(card.type());
    body.title = SyncLimits::wireClipTitle(card.title());
    body.sortKey = card.sortKey();
    body.canonicalMime = card.canonicalMime();
    body.canonicalUti = SyncLimits::wireUTI(card.canonicalUTI());
    for (const ClipRepresentation& representation : card.representations())
        body.representations.append(RepresentationDTO(representation));
    return body;
}

} // namespace pinora
