#pragma once

#include "ImageCardAssets.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pinora {

class ClipCard;

// What card actions need of the image asset service: besides making and discarding the
// blob files of new cards, bringing a card's content to this machine. The sync layer's
// asset service downloads what is missing; the local one below only reads what is here.
class CardAssets : public ImageCardAssets {
public:
    // True at once for a live card whose content is here; for a card still waiting for
    // its content, whether it arrived. False for a deleted card or one in no context.
    virtual QCoro::Task<bool> loadDeferredText(std::shared_ptr<ClipCard> card) = 0;

    // The original bytes of a live image or file card; nothing for a deleted card, one in
    // no context, or when the bytes cannot be had.
    virtual QCoro::Task<std::optional<QByteArray>> originalData(std::shared_ptr<ClipCard> card) = 0;

    // The thumbnail of a live image card that has no picture file on this machine, brought
    // from wherever its content lives; nothing when it cannot be had. The grid asks only
    // after finding no file. The files here have nothing more to give.
    virtual QCoro::Task<std::optional<QByteArray>> remoteThumbnail(std::shared_ptr<ClipCard> card);
};

// The blob files on this machine and nothing more: deferred content never arrives.
class LocalCardAssets : public CardAssets {
public:
    explicit LocalCardAssets(ImageStore store) : m_files(std::move(store)) {}

    const ImageStore& store() const override { return m_files.store(); }
    QCoro::Task<std::shared_ptr<ClipCard>> createImageCard(QByteArray bytes, ClipType type,
                                                           QString canonicalMime,
                                                           std::shared_ptr<Folder> folder) override;
    QCoro::Task<void> discardStoredImage(QUuid clipID) override;
    QCoro::Task<bool> loadDeferredText(std::shared_ptr<ClipCard> card) override;
    QCoro::Task<std::optional<QByteArray>> originalData(std::shared_ptr<ClipCard> card) override;

private:
    LocalImageCardAssets m_files;
};

// A card in a context and not deleted there (nor soft-deleted).
bool isLiveCard(const ClipCard& card);

} // namespace pinora
