#pragma once

#include "PendingContent.h"

#include <QByteArray>
#include <QList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {
class ClipCard;
class ImageCardAssets;
class ModelContext;
} // namespace pinora

namespace pinora::ClipboardCapture {

// Where the duplicate check looks: the cards of one folder, or all cards.
struct DuplicateScope {
    std::optional<QUuid> folderID;

    static DuplicateScope everywhere() { return {}; }
    static DuplicateScope folder(const QUuid& id) { return {id}; }

    friend bool operator==(const DuplicateScope&, const DuplicateScope&) = default;
};

// What the check found. The items always come back whole: duplicates are the user's to
// keep or drop.
struct Check {
    enum class Kind { unique, duplicate, empty };

    Kind kind = Kind::empty;
    QList<Pending> items;
    // How many items have a stored twin, and the folder of the first twin found.
    int duplicateCount = 0;
    std::optional<QUuid> existingFolderID;
};

// The original blob of a stored card, or nothing when it cannot be read.
using BlobLoader = std::function<std::optional<QByteArray>(const QUuid& clipID)>;

// The stored cards are looked through where the window does not wait on them: over a
// reader of the store on the thread pool (a store in memory, which no other connection
// sees, is asked on the calling thread). The card found is `context`'s own, loaded without
// its body; cards `context` deleted and has not saved yet are none. `context` must outlive
// the call.

// The newest live card in scope whose content equals `text`; nothing for an empty text
// or when the store cannot be read.
QCoro::Task<std::shared_ptr<ClipCard>> existingTextCard(QString text, DuplicateScope scope,
                                                        ModelContext& context);

// The newest live data card in scope with the same size, MIME type and stored bytes.
// When no stored bytes match, a candidate whose blob cannot be read (not downloaded yet,
// say) counts as the twin, so a paste is never silently doubled. Blobs are compared off
// the calling thread.
QCoro::Task<std::shared_ptr<ClipCard>> existingDataCard(QByteArray bytes, QString mime,
                                                        DuplicateScope scope, ModelContext& context,
                                                        BlobLoader loader);

// The first identifier whose blob equals `bytes`; failing that, the first whose blob
// could not be loaded; failing that, nothing. Stops at the first equal blob.
std::optional<QUuid> firstMatchingBlob(const QList<QUuid>& clipIDs, const QByteArray& bytes,
                                       const BlobLoader& loader);

// Compares each item with the stored cards in scope (never items with each other, and
// never the card type). A store that cannot be read counts as holding no twin.
// `context` and `assets` must outlive the call.
QCoro::Task<Check> check(QList<Pending> items, DuplicateScope scope, ModelContext& context,
                         const ImageCardAssets& assets);

} // namespace pinora::ClipboardCapture
