/*
 * Holds the rules for merging pulled folders and cards into local records. fitLimits() trims or
 * refuses a server record in place, so it belongs before applyFolder() and applyClip(), which copy
 * the fields without checking them. localWins() and changedAfterDeletion() settle conflicts by
 * timestamps and flags, while placedSortKey() and contentToStore() find a value when the server's
 * is unusable or did not arrive. The functions keep no state between calls; the apply functions
 * leave a record marked as known to the server and with nothing to send.
 */
#include "RecordMerge.h"

#include "ClipCard.h"
#include "ContentLimits.h"
#include "Folder.h"
#include "Log.h"
#include "Pasteboard.h"
#include "SortKeys.h"
#include "SyncLimits.h"
#include "TextHelpers.h"
#include "UuidText.h"

namespace pinora::RecordMerge {

std::optional<QUuid> recordID(const QString& text)
{
    return parseUuid(text);
}

ClipType cardType(const QString& primaryType)
{
    // An unknown type name does not refuse the card; it becomes other, whose bytes are kept as a
    // file.
    return clipTypeFromRawValue(primaryType).value_or(ClipType::other);
}

bool isTextLike(ClipType type)
{
    // Defined by exclusion: a type added to ClipType counts as text, and its body is decoded as
    // UTF-8, unless it is named here.
    return type != ClipType::image && type != ClipType::other;
}

bool localWins(const std::optional<QDateTime>& localDeletedAt, bool localNeedsSync,
               const QDateTime& localUpdatedAt, const QDateTime& serverUpdatedAt)
{
    // A local deletion wins whatever the times and the sync flag say, even over a newer edit on
    // the server.
    if (localDeletedAt)
        return true;
    // Equal times go to the server. An unsent edit of 10:05 beats a server time of 10:04 but loses
    // to 10:05, and an edit already sent loses in either case.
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

bool changedAfterDeletion(const QDateTime& localUpdatedAt, const QDateTime& serverUpdatedAt,
                          const std::optional<QDateTime>& serverDeletedAt)
{
    // Takes the earlier of the two server times, or the update time when no deletion time came.
    // Deleted at 10:00 and updated at 10:05, the record counts as deleted at 10:00, so a local
    // edit of 10:02 is later.
    const QDateTime deleted =
        serverDeletedAt && *serverDeletedAt < serverUpdatedAt ? *serverDeletedAt : serverUpdatedAt;
    return localUpdatedAt > deleted;
}

namespace {

template <typename Record> bool markKnown(Record& local)
{
    // The result tells whether the record was changed, so a caller can see if there is anything
    // new to save.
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

namespace {

// The id as logged: the record's own when it is one, never other text from the server.
QByteArray loggedID(const QString& text)
{
    const auto id = recordID(text);
    return id ? id->toString(QUuid::WithoutBraces).toLatin1() : QByteArray("(no id)");
}

// How many bytes padded Base64 text stands for, without decoding it: a page may hold many
// large representations. Text that is not Base64 is left out later, whatever it counts.
qint64 base64Bytes(QStringView text)
{
    const qint64 padding = text.endsWith(u"==") ? 2 : text.endsWith(u'=') ? 1 : 0;
    // Eight characters ending in two padding signs give 8 / 4 * 3 - 2 = 4 bytes. Dividing first
    // drops an incomplete last group of four.
    return text.size() / 4 * 3 - padding;
}

} // namespace

void fitLimits(FolderDTO& server)
{
    // Measured before the cut, since the log line gives both lengths. A name exactly at the limit
    // is kept whole.
    const qsizetype bytes = utf8Length(server.name);
    if (bytes <= SyncLimits::maxWireTitleBytes)
        return;
    server.name = SyncLimits::wireName(server.name);
    qCWarning(log::sync, "pulled folder %s: name of %lld bytes cut to %lld",
              loggedID(server.id).constData(), qlonglong(bytes),
              qlonglong(utf8Length(server.name)));
}

bool fitLimits(ClipDTO& server)
{
    const QByteArray id = loggedID(server.id);
    // Both refusals come before the first change to a field, so a false result leaves the record
    // as it arrived.
    if (server.contentInline && server.contentInline->size() > ContentLimits::maxBytes) {
        qCWarning(log::sync, "pulled card %s refused: inline body of %lld bytes over the limit",
                  id.constData(), qlonglong(server.contentInline->size()));
        return false;
    }
    // A type cut short names another type, so neither is cut. The card's MIME type is what
    // its content is read as; the type identifier may be missing, and is taken as missing.
    if (const qsizetype bytes = utf8Length(server.canonicalMime);
        bytes > SyncLimits::maxMimeBytes) {
        qCWarning(log::sync, "pulled card %s refused: MIME type of %lld bytes over the limit",
                  id.constData(), qlonglong(bytes));
        return false;
    }
    if (server.canonicalUti) {
        const qsizetype bytes = utf8Length(*server.canonicalUti);
        if (bytes > SyncLimits::maxUTIBytes) {
            server.canonicalUti.reset();
            qCWarning(log::sync,
                      "pulled card %s: type identifier of %lld bytes over the limit left out",
                      id.constData(), qlonglong(bytes));
        }
    }
    if (server.representations) {
        // A new list is built instead of erasing from the old one, so the logged index is the
        // position the server sent: with number 1 left out, the next is still number 2.
        QList<RepresentationDTO> kept;
        for (qsizetype i = 0; i < server.representations->size(); ++i) {
            RepresentationDTO& representation = (*server.representations)[i];
            const qint64 bytes = base64Bytes(representation.data);
            if (bytes > Pasteboard::representationLimit) {
                qCWarning(log::sync,
                          "pulled card %s: representation %lld of %lld bytes over the limit "
                          "left out",
                          id.constData(), qlonglong(i), qlonglong(bytes));
                continue;
            }
            kept.append(std::move(representation));
        }
        // The elements moved out above are replaced here and not read again. When everything was
        // too large the list is empty but still present.
        server.representations = std::move(kept);
    }
    if (server.title) {
        const qsizetype bytes = utf8Length(*server.title);
        if (bytes > SyncLimits::maxClipTitleBytes) {
            server.title = SyncLimits::wireClipTitle(*server.title);
            qCWarning(log::sync, "pulled card %s: title of %lld bytes cut to %lld", id.constData(),
                      qlonglong(bytes), qlonglong(utf8Length(*server.title)));
        }
    }
    // A bad key does not refuse the card, because placedSortKey() can take the local card's key
    // instead.
    if (!SortKeys::value(server.sortKey)) {
        qCWarning(log::sync, "pulled card %s: sort key of %lld bytes is not a key",
                  id.constData(), qlonglong(utf8Length(server.sortKey)));
        server.sortKey.clear();
    }
    return true;
}

std::optional<QString> placedSortKey(const ClipDTO& server, const ClipCard* local)
{
    // The server's key comes first, then the local card's, each only if it parses. With neither,
    // the caller has to choose a place for the card.
    if (SortKeys::value(server.sortKey))
        return server.sortKey;
    if (local && SortKeys::value(local->sortKey()))
        return local->sortKey();
    return std::nullopt;
}

void applyFolder(Folder& folder, const FolderDTO& server)
{
    folder.setName(server.name);
    folder.setSortOrder(server.sortOrder);
    folder.setCreatedAt(server.createdAt);
    folder.setUpdatedAt(server.updatedAt);
    // Copied even when empty, so applying a live server folder also undoes a local deletion.
    folder.setDeletedAt(server.deletedAt);
    // The folder now holds the server's values; left set, the flag would mark them as a local
    // change to send back.
    folder.setNeedsSync(false);
    folder.setServerKnown(true);
}

QString contentToStore(const QString& pulledContent, ClipType type, const ClipDTO& server,
                       const ClipCard* local)
{
    // Only an empty text body that has a blob behind it is in doubt: it may stand for a deferred
    // download or for text that was already local.
    if (!pulledContent.isEmpty() || !isTextLike(type) || !server.blobId || !local)
        return pulledContent;
    // The local text is reused only for the same blob and type. If the card holds blob A and the
    // server names blob B, the old text would pass for the new body, so the empty string is stored
    // instead.
    if (local->blobID() == server.blobId && local->type() == type && !local->content().isEmpty())
        return local->content();
    return pulledContent;
}

QList<ClipRepresentation> representations(const std::optional<QList<RepresentationDTO>>& server)
{
    QList<ClipRepresentation> list;
    // No list and an empty list give the same result, so applyClip() clears the card's
    // representations in both cases.
    if (!server)
        return list;
    for (const RepresentationDTO& element : *server) {
        // An element that cannot be converted is left out by itself; the rest keep their order.
        if (auto representation = element.clipRepresentation())
            list.append(*representation);
    }
    return list;
}

void applyClip(ClipCard& card, const ClipDTO& server, const QString& content, ClipType type,
               const std::optional<QUuid>& folderID, const std::shared_ptr<Folder>& folder)
{
    // A missing title clears the local one instead of leaving it, as the server's record replaces
    // the card as a whole.
    card.setTitle(server.title.value_or(QString()));
    card.setContent(content);
    card.setType(type);
    // Takes no arguments and so depends on what the card already holds: content and type have to
    // be set before it.
    card.refreshPreview();
    card.setCanonicalMime(server.canonicalMime);
    card.setCanonicalUTI(server.canonicalUti.value_or(QString()));
    card.setRepresentations(representations(server.representations));
    // Stored even when the content is empty. A blob id without text is how hasLocalContent() later
    // sees that the body is still to be fetched.
    card.setBlobID(server.blobId);
    card.setByteSize(server.byteSize.value_or(0));
    // Copied as it stands in the record, so a key chosen by placedSortKey() has to be put there
    // before this call or set on the card after it.
    card.setSortKey(server.sortKey);
    card.setCreatedAt(server.createdAt);
    card.setUpdatedAt(server.updatedAt);
    card.setDeletedAt(server.deletedAt);
    card.setFolderID(folderID);
    card.setFolder(folder);
    card.setNeedsSync(false);
    card.setServerKnown(true);
    // The server's record has replaced the local one, so a pending upload mark from before no
    // longer applies.
    card.setExtensionUploadPending(false);
}

} // namespace pinora::RecordMerge
