#include "SyncedCardAssets.h"

#include "ClipAssetService.h"
#include "ClipCard.h"

namespace pinora {

SyncedCardAssets::SyncedCardAssets(std::unique_ptr<ClipAssetService> service,
                                   BackendAvailable available)
    : m_service(std::move(service)), m_local(m_service->store()), m_available(std::move(available))
{
}

SyncedCardAssets::~SyncedCardAssets() = default;

const ImageStore& SyncedCardAssets::store() const
{
    return m_service->store();
}

QCoro::Task<std::shared_ptr<ClipCard>>
SyncedCardAssets::createImageCard(QByteArray bytes, ClipType type, QString canonicalMime,
                                  std::shared_ptr<Folder> folder)
{
    return m_service->createImageCard(std::move(bytes), type, std::move(canonicalMime),
                                      std::move(folder));
}

QCoro::Task<void> SyncedCardAssets::discardStoredImage(QUuid clipID)
{
    // Through the service, so that its cached thumbnail goes with the files.
    return m_service->discardStoredImage(clipID);
}

QCoro::Task<bool> SyncedCardAssets::loadDeferredText(std::shared_ptr<ClipCard> card)
{
    if (!card || !isLiveCard(*card) || !card->isAwaitingContent() || !backendAvailable()) {
        auto local = m_local.loadDeferredText(std::move(card));
        const bool ready = co_await local;
        co_return ready;
    }
    auto filling = m_service->downloadContentIfNeeded(card);
    const bool filled = co_await filling;
    // A card deleted while its body was on the way is no success for whoever copies it.
    const bool usable = filled && isLiveCard(*card) && !card->isAwaitingContent();
    co_return usable;
}

QCoro::Task<std::optional<QByteArray>>
SyncedCardAssets::originalData(std::shared_ptr<ClipCard> card)
{
    if (!card || !isLiveCard(*card) || !backendAvailable()) {
        auto local = m_local.originalData(std::move(card));
        auto bytes = co_await local;
        co_return bytes;
    }
    // The service reads the file on this machine first and asks the backend only without it.
    auto reading = m_service->imageData(card);
    auto bytes = co_await reading;
    if (!isLiveCard(*card))
        co_return std::nullopt;
    co_return bytes;
}

QCoro::Task<std::optional<QByteArray>>
SyncedCardAssets::remoteThumbnail(std::shared_ptr<ClipCard> card)
{
    if (!card || !isLiveCard(*card) || !backendAvailable())
        co_return std::nullopt;
    auto fetching = m_service->thumbnailData(card);
    auto bytes = co_await fetching;
    co_return bytes;
}

} // namespace pinora
