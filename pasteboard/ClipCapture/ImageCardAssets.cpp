/*
 * Creates data and image cards by writing their blob files in the background first and building
 * the card only once these are in place. Every failure after the original is stored deletes the
 * files again, so no blobs are left without a card.
 */
#include "ImageCardAssets.h"

#include "BackgroundWork.h"
#include "ClipCard.h"
#include "Folder.h"
#include "ImageUtils.h"

namespace pinora {
namespace {

// The blob files of a new card: the original and, for an image, its thumbnail. An image
// without a thumbnail is not kept, since it would show as an empty card.
bool writeBlobs(const ImageStore& store, const QByteArray& bytes, const QUuid& clipID,
                ClipType type)
{
    if (!store.store(bytes, clipID, BlobKind::original))
        return false;
    if (type != ClipType::image)
        return true;
    const auto thumbnail = ImageUtils::jpegThumbnail(bytes, LocalImageCardAssets::thumbnailSize);
    if (thumbnail && store.store(*thumbnail, clipID, BlobKind::thumbnail))
        return true;
    store.deleteFiles(clipID);
    return false;
}

} // namespace

QCoro::Task<std::shared_ptr<ClipCard>>
LocalImageCardAssets::createImageCard(QByteArray bytes, ClipType type, QString canonicalMime,
                                      std::shared_ptr<Folder> folder)
{
    // Chosen before the card exists, because the blob files are stored under this id.
    const QUuid clipID = QUuid::createUuid();
    // Taken before `bytes` is moved into the background task.
    const qint64 byteSize = bytes.size();
    auto writing =
        ClipboardCapture::inBackground([store = m_store, bytes = std::move(bytes), clipID, type] {
            return writeBlobs(store, bytes, clipID, type);
        });
    const bool written = co_await std::move(writing);
    if (!written)
        co_return std::shared_ptr<ClipCard>();
    // Tested after the write, since the folder may have been detached while this coroutine was
    // suspended.
    if (!folder || !folder->isAttached()) {
        auto discarding = discardStoredImage(clipID);
        co_await std::move(discarding);
        co_return std::shared_ptr<ClipCard>();
    }
    auto card = ClipCard::make(QString(), QString(), type, folder);
    // The card must carry the id its blobs were written under, or they could not be found from it.
    card->setId(clipID);
    card->setFolderID(folder->id());
    card->setCanonicalMime(canonicalMime);
    card->setByteSize(byteSize);
    co_return card;
}

QCoro::Task<void> LocalImageCardAssets::discardStoredImage(QUuid clipID)
{
    auto removing = ClipboardCapture::inBackground([store = m_store, clipID] {
        store.deleteFiles(clipID);
        return true;
    });
    co_await std::move(removing);
}

} // namespace pinora
