#pragma once

#include "ClipType.h"
#include "ImageStore.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>

namespace pinora {

class ClipCard;
class Folder;

// What the capture needs of the image asset service: the blob files of a new image or
// data card, made before the card, and their removal when the card could not be saved.
class ImageCardAssets {
public:
    virtual ~ImageCardAssets() = default;

    // Where the original bytes of stored cards are read from.
    virtual const ImageStore& store() const = 0;

    // Writes `bytes` as the original blob of a new card identifier (and, for an image,
    // a JPEG thumbnail) and gives the new, unsaved card in `folder`; nothing when a file
    // could not be written or the folder left its context meanwhile, and then no file is
    // left behind.
    virtual QCoro::Task<std::shared_ptr<ClipCard>>
    createImageCard(QByteArray bytes, ClipType type, QString canonicalMime,
                    std::shared_ptr<Folder> folder) = 0;

    // Removes both blob files of the card; failures are ignored.
    virtual QCoro::Task<void> discardStoredImage(QUuid clipID) = 0;
};

// Blob files in an image store, written off the calling thread; nothing leaves the
// machine. The sync layer's asset service adds uploads on top of the same files.
class LocalImageCardAssets : public ImageCardAssets {
public:
    // The longer side of a card's thumbnail.
    static constexpr int thumbnailSize = 400;

    explicit LocalImageCardAssets(ImageStore store) : m_store(std::move(store)) {}

    const ImageStore& store() const override { return m_store; }
    QCoro::Task<std::shared_ptr<ClipCard>> createImageCard(QByteArray bytes, ClipType type,
                                                           QString canonicalMime,
                                                           std::shared_ptr<Folder> folder) override;
    QCoro::Task<void> discardStoredImage(QUuid clipID) override;

private:
    ImageStore m_store;
};

} // namespace pinora
