/*
 * Decides whether an images folder belongs to a store by comparing the store's identifier with the
 * one written in the folder's marker file. Both claimIfEmpty overloads and settle go through
 * claimFor, which settles the case for a store that has an identifier and marks a folder without
 * images. Only settle goes further: for a store without an identifier it looks for a card that
 * owns one of the files, then assigns an identifier and writes the marker. The resulting Standing
 * is what mayClean turns into permission to remove files.
 */
#include "ImageOwnership.h"

#include "ClipCard.h"
#include "LocalFiles.h"
#include "ModelContext.h"
#include "StoreWrite.h"

#include <QDir>
#include <QSet>

namespace pinora::ImageOwnership {

namespace {

// An identifier is a UUID; anything longer is no marker of ours.
constexpr qint64 markerLimit = 256;
// Card ids looked up at a time when a store of older making looks for a card of its own.
constexpr qsizetype lookupBatch = 200;

QString markerPath(const ImageStore& images)
{
    return QDir(images.dir()).filePath(markerName);
}

// The folder is created first because the write does not do so. The result of mkpath is not looked
// at: if the folder is still absent, the write reports the failure.
Status writeMarker(const ImageStore& images, const QString& identifier)
{
    QDir().mkpath(images.dir());
    return LocalFiles::writeAtomically(markerPath(images), identifier.toUtf8());
}

// What claimIfEmpty finds; `identifier` is nothing for a store of older making, `named` what
// the marker names.
struct Claim {
    std::optional<QString> identifier;
    std::optional<QString> named;
    Standing standing = Standing::unproven;
};

// Take a store with identifier A. A marker naming A gives owned, without listing the folder. With
// images present, a marker naming B gives otherStore and no marker gives unproven. Without images,
// either of these ends with A written as the marker and claimed.
Result<Claim> claimFor(const std::optional<QString>& identifier, const ImageStore& images)
{
    // Filled in before the early return, so that settle can see what the marker names even when
    // the store has no identifier.
    Claim out{identifier, marker(images), Standing::unproven};
    if (!out.identifier)
        return out;
    if (out.named == *out.identifier) {
        out.standing = Standing::owned;
        return out;
    }
    // Counts only names in the blob scheme, so a stray file of another name does not keep a store
    // from claiming the folder.
    if (images.holdsFiles()) {
        out.standing = out.named ? Standing::otherStore : Standing::unproven;
        return out;
    }
    if (auto written = writeMarker(images, *out.identifier); !written)
        return written.error();
    out.standing = Standing::claimed;
    return out;
}

Result<Claim> claim(const ModelContainer& container, const ImageStore& images)
{
    auto identifier = container.storeIdentifier();
    if (!identifier)
        return identifier.error();
    return claimFor(*identifier, images);
}

// Whether a card of the store, soft-deleted or not, owns one of the folder's files.
Result<bool> ownsAFile(ModelContext& context, const ImageStore& images)
{
    // A card with an original and a thumbnail is listed twice; the set keeps its id from taking
    // two places in a batch.
    QSet<QUuid> seen;
    QList<QUuid> ids;
    for (const ImageStore::StoredFile& file : images.storedFiles()) {
        if (!seen.contains(file.clipID)) {
            seen.insert(file.clipID);
            ids.append(file.clipID);
        }
    }
    // With 450 ids the lookups take 200, 200 and 50, as mid() stops at the end of the list. The
    // first batch with a match ends the search.
    for (qsizetype start = 0; start < ids.size(); start += lookupBatch) {
        FetchDescriptor<ClipCard> descriptor;
        descriptor.predicate = CardKey::id.in(ids.mid(start, lookupBatch));
        const Result<qint64> found = context.fetchCount(descriptor);
        if (!found)
            return found.error();
        if (*found > 0)
            return true;
    }
    return false;
}

} // namespace

bool mayClean(Standing standing)
{
    switch (standing) {
    case Standing::owned:
    case Standing::claimed:
    case Standing::adopted:
        return true;
    case Standing::otherStore:
    case Standing::unproven:
        return false;
    }
    // Reached only by a value outside the enum, which must not permit removal.
    return false;
}

const char* describe(Standing standing)
{
    switch (standing) {
    case Standing::owned:
        return "the folder is the store's";
    case Standing::claimed:
        return "the folder held no image and is the store's from now on";
    case Standing::adopted:
        return "the store's cards own files of the unmarked folder, which is the store's from now "
               "on";
    case Standing::otherStore:
        return "the folder belongs to another store";
    case Standing::unproven:
        return "nothing ties the folder's images to the store";
    }
    return "";
}

// A failed read, an absent file and blank text all come out as nothing, so callers cannot tell
// them apart. Trimming keeps a trailing line break from spoiling the comparison with the store's
// identifier.
std::optional<QString> marker(const ImageStore& images)
{
    Result<std::optional<QByteArray>> bytes =
        LocalFiles::readWhole(markerPath(images), markerLimit);
    if (!bytes || !*bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(**bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

Result<Standing> claimIfEmpty(const ModelContainer& container, const ImageStore& images)
{
    Result<Claim> found = claim(container, images);
    if (!found)
        return found.error();
    return found->standing;
}

Result<Standing> claimIfEmpty(const std::optional<QString>& identifier, const ImageStore& images)
{
    Result<Claim> found = claimFor(identifier, images);
    if (!found)
        return found.error();
    return found->standing;
}

Result<Standing> settle(ModelContext& context, const ImageStore& images)
{
    ModelContainer& container = *context.container();
    Result<Claim> found = claim(container, images);
    if (!found)
        return found.error();
    // For a store with an identifier the answer is final: unproven stays unproven, and its cards
    // are not searched for an owner.
    if (found->identifier)
        return found->standing;

    // A store of older making: no store carried an identifier then, and no folder a marker.
    const bool holds = images.holdsFiles();
    if (holds && found->named)
        return Standing::otherStore;
    if (holds) {
        const Result<bool> owns = ownsAFile(context, images);
        if (!owns)
            return owns.error();
        if (!*owns)
            return Standing::unproven;
    }
    // The lock covers only the assignment. The marker is written afterwards from the identifier
    // this returns, so store and folder name the same one.
    const Result<QString> identifier = StoreWrite::withLock(
        context.configuration(), [&] { return container.assignStoreIdentifier(); });
    if (!identifier)
        return identifier.error();
    if (auto written = writeMarker(images, *identifier); !written)
        return written.error();
    // Images present at this point mean that ownsAFile found a card for one of them.
    return holds ? Standing::adopted : Standing::claimed;
}

} // namespace pinora::ImageOwnership
