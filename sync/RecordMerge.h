#pragma once

#include "ClipDTO.h"
#include "ClipRepresentation.h"
#include "ClipType.h"
#include "FolderDTO.h"
#include "RepresentationDTO.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

class ClipCard;
class Folder;

// The one rule by which a server record, pulled or answered to a push, enters the local
// store, as functions over the records in memory. Fetching, the write lease, content
// download and saving are the caller's; nothing here touches a context or a file.
namespace RecordMerge {

// The id of a server record in either letter case; nothing for any other text, and a
// record with no usable id is skipped without error.
std::optional<QUuid> recordID(const QString& text);

// The card type of a server `primaryType`: an exact raw value, else other.
ClipType cardType(const QString& primaryType);

// Text-like cards carry their body as text; image and other cards keep bytes in files.
bool isTextLike(ClipType type);

// Whether the local record keeps its version over the server's. A soft-deleted record
// always does; one with unpushed changes does only when it is strictly newer. Equal
// dates, and newer dates without unpushed changes, go to the server.
bool localWins(const std::optional<QDateTime>& localDeletedAt, bool localNeedsSync,
               const QDateTime& localUpdatedAt, const QDateTime& serverUpdatedAt);
bool localWins(const Folder& local, const FolderDTO& server);
bool localWins(const ClipCard& local, const ClipDTO& server);

// Whether a local change saved at `localUpdatedAt` came after the server deleted the
// record: after the deletion was made on the device that made it (the record's updatedAt),
// or after it reached the server (deletedAt) when that reads earlier. The server never
// takes such a record back under its id; the change lives on only in a record of its own.
bool changedAfterDeletion(const QDateTime& localUpdatedAt, const QDateTime& serverUpdatedAt,
                          const std::optional<QDateTime>& serverDeletedAt);

// A local record that won is marked known to the server and nothing else changes. True
// when the mark was new, which is when the store needs saving.
bool markServerKnown(Folder& local);
bool markServerKnown(ClipCard& local);

// Pulled records are held to the limits of the program's own input, each cut logged with
// the record's id and what was cut, never the text: a folder name over 512 UTF-8 bytes is
// cut as a typed name is, a card title over 1,024 bytes as the senders cut it, and a sort
// key that is not a key is dropped for the merge to place the card (placedSortKey), a type
// identifier over 128 bytes is left out, as is a representation over the 25 MiB a capture
// reads of one. False for a card whose inline body is over the content limit or whose MIME
// type is over 255 bytes: that record is refused whole, not stored as a card other than the
// one that was sent.
void fitLimits(FolderDTO& server);
bool fitLimits(ClipDTO& server);

// The key a pulled card is stored with: the server's when it is a key, else the card's own
// when it has one, else nothing, and the caller places the card as a new one.
std::optional<QString> placedSortKey(const ClipDTO& server, const ClipCard* local);

// Writes the server's folder into `folder` (new or existing) and marks it in step with the
// server. The card list and pushAttempted are left alone.
void applyFolder(Folder& folder, const FolderDTO& server);

// The body a pulled text-like card is stored with. A body that did not arrive (deferred
// or failed) is not allowed to wipe the one this device already holds for the same blob
// and type.
QString contentToStore(const QString& pulledContent, ClipType type, const ClipDTO& server,
                       const ClipCard* local);

// The server's representations in its order; an element whose data is not strict Base64
// is left out.
QList<ClipRepresentation> representations(const std::optional<QList<RepresentationDTO>>& server);

// Writes the server's card into `card` (new or existing): every field of the server record,
// the body `content`, the folder id as given (also when no local folder has it yet) and the
// folder link to `folder` when there is one; marks the card in step with the server.
// lastUsedAt and pushAttempted are left alone.
void applyClip(ClipCard& card, const ClipDTO& server, const QString& content, ClipType type,
               const std::optional<QUuid>& folderID, const std::shared_ptr<Folder>& folder);

} // namespace RecordMerge
} // namespace pinora
