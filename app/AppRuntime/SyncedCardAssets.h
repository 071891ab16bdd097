#pragma once

#include "CardAssets.h"

#include <functional>
#include <memory>

namespace pinora {

class ClipAssetService;

// The screens' card contents with the sync's asset service behind them, so that a card
// pulled from another device shows its image and copies its whole text. While the backend
// can be asked (signed in, online), an image or body that is only on the server is fetched
// once, kept as files or as the card's content, and served from here on; a fetch never
// blocks the GUI thread and a failed one reads as nothing (false), never as an empty
// success. While it cannot be asked, this is exactly LocalCardAssets: the files on this
// machine, and no request.
//
// Made once with the services, over the service the sync layer hands out; GUI thread only.
class SyncedCardAssets final : public CardAssets {
public:
    // Whether a fetch from the backend may go out now; asked at every call.
    using BackendAvailable = std::function<bool()>;

    SyncedCardAssets(std::unique_ptr<ClipAssetService> service, BackendAvailable available);
    ~SyncedCardAssets() override;

    ClipAssetService& service() const { return *m_service; }

    const ImageStore& store() const override;
    QCoro::Task<std::shared_ptr<ClipCard>> createImageCard(QByteArray bytes, ClipType type,
                                                           QString canonicalMime,
                                                           std::shared_ptr<Folder> folder) override;
    QCoro::Task<void> discardStoredImage(QUuid clipID) override;
    QCoro::Task<bool> loadDeferredText(std::shared_ptr<ClipCard> card) override;
    QCoro::Task<std::optional<QByteArray>> originalData(std::shared_ptr<ClipCard> card) override;
    // Through the service's memory cache, then its download of the original.
    QCoro::Task<std::optional<QByteArray>> remoteThumbnail(std::shared_ptr<ClipCard> card) override;

private:
    bool backendAvailable() const { return m_available && m_available(); }

    std::unique_ptr<ClipAssetService> m_service;
    LocalCardAssets m_local;
    BackendAvailable m_available;
};

} // namespace pinora
