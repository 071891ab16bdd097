#include "BatchSave.h"

#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "DiskSpace.h"
#include "Folder.h"
#include "ImageCardAssets.h"
#include "ImageUtils.h"
#include "LeaseWait.h"
#include "ModelContext.h"
#include "PersistenceError.h"

namespace pinora::ClipboardCapture {
namespace {

using OutcomeKind = Outcome::Kind;

bool isLive(const std::shared_ptr<Folder>& folder)
{
    return folder && folder->isAttached() && !folder->deletedAt();
}

void describeCard(ClipCard& card, const Pending& item)
{
    card.setContent(item.content);
    card.setCanonicalUTI(item.canonicalUTI);
    card.setRepresentations(item.representations);
}

// The blob files already written for an image or data item.
struct ItemBlob {
    QUuid id;
    qint64 byteSize = 0;
};

// The item's card made and created apart from the window (see userWriteApart): under the
// "write" lease, waited for in line while the window stays live, on a connection of its
// own. A store another process holds for a while costs the user nothing but the wait, and
// past the user's patience the item fails as saveFailed and is kept for another try.
QCoro::Task<Status> create(Pending item, QUuid folderID, std::optional<ItemBlob> blob,
                           ModelContext& context, ClipCreation::Persist persist)
{
    // The bytes are in the blob files by now.
    item.bytes.reset();
    auto writing = userWriteApart(
        nullptr, context, [item, folderID, blob, persist](ModelContext& own) -> Status {
            const std::shared_ptr<Folder> folder = ClipQueries::liveFolder(own, folderID);
            if (!folder)
                return ClipCreation::error(ClipCreation::Failure::missingFolder);
            auto card = ClipCard::make(QString(), item.content, item.type, folder);
            if (blob) {
                card->setId(blob->id);
                card->setByteSize(blob->byteSize);
            }
            card->setCanonicalMime(item.canonicalMime);
            describeCard(*card, item);
            return ClipCreation::save(card, own, persist);
        });
    const Status saved = co_await writing;
    co_return saved;
}

// Why a card the store did not take stays with the caller: the store went missing, or it
// refused the card (for want of room, when it says so; freeing space is the way out).
Outcome unsaved(const Error& error)
{
    if (ClipStore::isMissing(error))
        return OutcomeKind::libraryMissing;
    return {OutcomeKind::saveFailed, PersistenceError::isShortOfSpace(error)
                                         ? Outcome::Cause::diskFull
                                         : Outcome::Cause::unknown};
}

} // namespace

Outcome outcome(ReadError error)
{
    switch (error) {
    case ReadError::unsupportedFile:
        return OutcomeKind::unsupportedFile;
    case ReadError::fileUnreadable:
        return OutcomeKind::fileUnreadable;
    case ReadError::imageTooLarge:
        return OutcomeKind::imageTooLarge;
    case ReadError::contentTooLarge:
        return OutcomeKind::contentTooLarge;
    case ReadError::clipboardUnreadable:
        break;
    }
    return OutcomeKind::clipboardUnreadable;
}

QCoro::Task<Outcome> saveItem(Pending item, std::shared_ptr<Folder> folder, ModelContext& context,
                              ImageCardAssets& assets, ClipCreation::Persist persist)
{
    if (!isLive(folder))
        co_return OutcomeKind::saveFailed;

    if (!item.bytes) {
        const ClipType type = item.type;
        auto creating = create(std::move(item), folder->id(), std::nullopt, context, persist);
        const Status saved = co_await creating;
        if (!saved) {
            // No retry stores it: it is not kept for one, and it does not stop the batch.
            if (ClipCreation::failure(saved.error()) == ClipCreation::Failure::contentTooLarge)
                co_return OutcomeKind::contentTooLarge;
            co_return unsaved(saved.error());
        }
        co_return Outcome::captured(type);
    }

    if (item.bytes->size() > ImageUtils::maxImageBytes)
        co_return OutcomeKind::imageTooLarge;
    auto writingFiles = assets.createImageCard(*item.bytes, item.type, item.canonicalMime, folder);
    std::shared_ptr<ClipCard> made = co_await std::move(writingFiles);
    if (!made) {
        if (!folder->isAttached())
            co_return OutcomeKind::saveFailed;
        // The files are gone again by now; a disk that cannot hold them explains the failure.
        const std::optional<qint64> free = DiskSpace::available(assets.store().dir());
        co_return Outcome(OutcomeKind::imageFailed, free && *free < item.bytes->size()
                                                        ? Outcome::Cause::diskFull
                                                        : Outcome::Cause::unknown);
    }
    // Only the files are kept of the card made for them; the card itself is made apart.
    const ItemBlob blob{made->id(), made->byteSize()};
    made.reset();
    const ClipType type = item.type;
    auto saving = create(std::move(item), folder->id(), blob, context, persist);
    const Status saved = co_await saving;
    if (!saved) {
        auto discarding = assets.discardStoredImage(blob.id);
        co_await std::move(discarding);
        co_return unsaved(saved.error());
    }
    co_return Outcome::captured(type);
}

QCoro::Task<BatchResult> save(QList<Pending> items, std::shared_ptr<Folder> folder,
                              ModelContext& context, ImageCardAssets& assets)
{
    BatchResult result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A copy: the content must outlive a failed save. Its bytes are shared, not copied.
        auto saving = saveItem(items.at(i), folder, context, assets, ClipCreation::saveContext);
        const Outcome outcome = co_await std::move(saving);
        if (outcome.kind() == OutcomeKind::captured) {
            ++result.added;
            result.singleType = result.added == 1 ? outcome.capturedType() : std::nullopt;
            continue;
        }
        result.problem = outcome;
        if (outcome.keepsItem()) {
            result.unsaved = items.mid(i);
            break;
        }
        result.refused.append({items.at(i).type, outcome});
    }
    co_return result;
}

QCoro::Task<Outcome> saveImage(QByteArray bytes, std::shared_ptr<Folder> folder,
                               ModelContext& context, ImageCardAssets& assets)
{
    Pending item;
    item.type = ClipType::image;
    item.canonicalMime = ImageUtils::mimeType(bytes);
    item.canonicalUTI = ImageUtils::typeIdentifier(bytes);
    item.bytes = std::move(bytes);
    auto saving =
        saveItem(std::move(item), std::move(folder), context, assets, ClipCreation::saveContext);
    const Outcome outcome = co_await std::move(saving);
    co_return outcome;
}

} // namespace pinora::ClipboardCapture
