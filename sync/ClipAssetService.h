#pragma once

#include "AuthProviding.h"
#include "ClipType.h"
#include "ImageCardAssets.h"
#include "ImageStore.h"
#include "SyncTransport.h"

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

class ClipCard;
class Folder;
class ModelContext;

// The one way the screens reach the image and blob content of cards: it stores the files of
// new image cards (and discards them again), hands out thumbnails from a memory cache, the
// thumbnail file, the original file or the backend, in that order, hands out originals, and
// fetches the text of cards whose body is only on the backend.
//
// Nothing fails out of here: every failure reads as no bytes, or false. A sign-out reset
// raises the reset generation: cache entries made before it are never found again, and a
// download, thumbnail or body fill that began before it gives nothing and leaves no file.
// Bytes from the backend that are no readable image are never kept as an image card's
// original. Backend fetches happen only when the service was made `enabled`.
//
// The capture's ImageCardAssets with the backend behind it. GUI thread only; file work and
// image decoding run on the thread pool.
class ClipAssetService final : public QObject, public ImageCardAssets {
    Q_OBJECT
public:
    static constexpr int thumbnailMaxPixelSize = 400;
    static constexpr qsizetype memoryCacheBytes = 8 * 1024 * 1024;

    ClipAssetService(std::shared_ptr<const ClipAssetDownloading> client, ImageStore store,
                     bool enabled, QObject* parent = nullptr);

    // The program's service: the live backend client over a token source that refuses
    // tokens while local data is leaving, and the process's image store.
    static std::unique_ptr<ClipAssetService> live(std::shared_ptr<AuthProviding> auth,
                                                  bool enabled);

    bool isEnabled() const { return m_enabled; }
    const ImageStore& store() const override { return m_files.store(); }

    // A new card (not inserted, not saved) whose original, and for images its thumbnail,
    // are already on disk; nothing when a file could not be written, the image does not
    // decode, or `folder` left its context meanwhile. A caller that cannot keep the card
    // calls discardStoredImage.
    QCoro::Task<std::shared_ptr<ClipCard>> createImageCard(QByteArray bytes, ClipType type,
                                                           QString mimeType,
                                                           std::shared_ptr<Folder> folder) override;
    // Returns once both files of the card are gone; its cached thumbnail is forgotten.
    QCoro::Task<void> discardStoredImage(QUuid clipID) override;

    // The cached thumbnail only: no file access, no check that the card is live.
    std::optional<QByteArray> cachedThumbnailData(const ClipCard& card) const;
    QCoro::Task<std::optional<QByteArray>> thumbnailData(std::shared_ptr<ClipCard> card);
    // The original bytes; never cached.
    QCoro::Task<std::optional<QByteArray>> imageData(std::shared_ptr<ClipCard> card);
    // Whether the card's content may be used now: it was there, or its body was just fetched.
    QCoro::Task<bool> downloadContentIfNeeded(std::shared_ptr<ClipCard> card);

private:
    static QString cacheKey(quint64 generation, const QUuid& clipID);
    void cacheThumbnail(const QByteArray& bytes, quint64 generation, const QUuid& clipID);

    static QCoro::Task<std::optional<QByteArray>> downloadOriginal(QPointer<ClipAssetService> self,
                                                                   std::optional<QString> blobID,
                                                                   QUuid clipID, ClipType type,
                                                                   QPointer<ModelContext> context);
    static QCoro::Task<std::optional<QByteArray>> makeThumbnail(ImageStore store, QUuid clipID,
                                                                QPointer<ModelContext> context,
                                                                quint64 generation);
    // `bytes` while the card is still wanted: the generation is unchanged and a live card
    // holds the id (or the "write" lease could not be had to tell); otherwise nothing, and
    // the card's files are removed.
    static QCoro::Task<std::optional<QByteArray>> keepIfStillWanted(QByteArray bytes,
                                                                    ImageStore store, QUuid clipID,
                                                                    QPointer<ModelContext> context,
                                                                    quint64 generation);

    std::shared_ptr<const ClipAssetDownloading> m_client;
    LocalImageCardAssets m_files;
    bool m_enabled;
    QCache<QString, QByteArray> m_memoryCache;
};

} // namespace pinora
