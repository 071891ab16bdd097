/*
 * Serves card content from the blob files on this machine and fetches nothing. Making and
 * discarding files is handed on to m_files, while an original is read by a background closure
 * holding its own copy of the store. Requests for content pass through isLiveCard first, so a
 * deleted or detached card yields nothing.
 */
#include "CardAssets.h"

#include "BackgroundWork.h"
#include "ClipCard.h"

namespace pinora {

bool isLiveCard(const ClipCard& card)
{
    return card.isAttached() && !card.deletedAt().has_value();
}

QCoro::Task<std::optional<QByteArray>> CardAssets::remoteThumbnail(std::shared_ptr<ClipCard>)
{
    co_return std::nullopt;
}

QCoro::Task<std::shared_ptr<ClipCard>>
LocalCardAssets::createImageCard(QByteArray bytes, ClipType type, QString canonicalMime,
                                 std::shared_ptr<Folder> folder)
{
    auto made = m_files.createImageCard(std::move(bytes), type, std::move(canonicalMime),
                                        std::move(folder));
    auto card = co_await made;
    co_return card;
}

QCoro::Task<void> LocalCardAssets::discardStoredImage(QUuid clipID)
{
    auto discarded = m_files.discardStoredImage(clipID);
    co_await discarded;
}

QCoro::Task<bool> LocalCardAssets::loadDeferredText(std::shared_ptr<ClipCard> card)
{
    co_return card&& isLiveCard(*card) && !card->isAwaitingContent();
}

QCoro::Task<std::optional<QByteArray>> LocalCardAssets::originalData(std::shared_ptr<ClipCard> card)
{
    if (!card || !isLiveCard(*card))
        co_return std::nullopt;
    const QUuid id = card->id();
    auto read = ClipboardCapture::inBackground(
        [files = store(), id] { return files.data(id, BlobKind::original); });
    auto bytes = co_await read;
    // The card may have been deleted while the read ran, so bytes that did arrive are dropped for
    // it.
    if (!isLiveCard(*card))
        co_return std::nullopt;
    co_return bytes;
}

} // namespace pinora
