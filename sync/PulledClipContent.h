#pragma once

#include "CancellationToken.h"
#include "ClipDTO.h"
#include "ClipType.h"
#include "ImageStore.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <memory>

namespace pinora {

class ClipCard;

// Turns the content of a card record from the server into local content: the body text
// of a text-like card, or the original and thumbnail files of an image or other card.
// Nothing fails out of here. A text body that cannot be had is left empty, so the card
// is stored with its blob id and the deferred text fill fetches it later; an image that
// cannot be had leaves no file for the asset service to fetch later. Runs on the GUI
// thread, outside the store's write lease; file writes and thumbnails run off it.
class PulledClipContent {
public:
    static constexpr int thumbnailMaxPixelSize = 400;

    PulledClipContent(ImageStore images, std::shared_ptr<const SyncTransport> transport)
        : m_images(std::move(images)), m_transport(std::move(transport))
    {
    }

    const ImageStore& images() const { return m_images; }

    // Whether `card` already holds the content of the record's blob, so it is not
    // downloaded again.
    bool hasLocalContent(const ClipDTO& server, ClipType type, const ClipCard& card) const;

    // The text to store for the record (empty for image and other cards, whose bytes go
    // to the image store before this returns).
    QCoro::Task<QString> content(ClipDTO server, QUuid clipID, ClipType type, bool hasLocalContent,
                                 CancellationToken cancel = {}) const;

    // Writes the original and its thumbnail, each only when missing.
    QCoro::Task<void> storeFiles(QByteArray bytes, QUuid clipID) const;

private:
    QCoro::Task<QString> text(ClipDTO server, bool hasLocalContent, CancellationToken cancel) const;
    QCoro::Task<void> files(ClipDTO server, QUuid clipID, bool hasLocalContent,
                            CancellationToken cancel) const;

    ImageStore m_images;
    std::shared_ptr<const SyncTransport> m_transport;
};

} // namespace pinora
