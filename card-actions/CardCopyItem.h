#pragma once

#include "CardCopyOut.h"
#include "PasteboardWriter.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

class ClipCard;

// A card's pasteboard item made where the window does not wait on it: the body is read
// and turned into bytes on the thread pool (see CardBody), so a copy of a card of many
// megabytes costs the window only the write of what was made.
namespace CardCopyItem {

// The item ClipboardService::copy would write for the card, with `imageBytes` for an image
// or file card; empty where that copy refuses. Nothing when the card is gone or its body
// could not be read.
QCoro::Task<std::optional<PasteboardWriter::Item>> made(std::shared_ptr<ClipCard> card,
                                                        ClipboardService::ImageBytes imageBytes);

// The items ClipboardService::copyCards would write for the cards, with the bytes of their
// image and file cards; cards gone meanwhile are left out. None where copyCards refuses or
// no card could be read.
QCoro::Task<QList<PasteboardWriter::Item>> madeTogether(QList<std::shared_ptr<ClipCard>> cards,
                                                        QHash<QUuid, QByteArray> imageBytes);

} // namespace CardCopyItem
} // namespace pinora
