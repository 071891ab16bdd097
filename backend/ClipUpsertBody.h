#pragma once

#include "ClipDTO.h"

#include <QString>

namespace pinora {

class ClipCard;

// The upsert body of a card as every sender builds it: the card's fields, its title and
// type identifier cut to the wire limits and all its representations, with neither
// `contentInline` nor `blobId` set; where the content travels is the sender's decision.
// The card must have a folderID (an empty folderId is sent otherwise).
ClipUpsertDTO clipUpsertBody(const ClipCard& card, const QString& deviceID);

} // namespace pinora
