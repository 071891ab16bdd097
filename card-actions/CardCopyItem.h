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

// The item "copy as plain text" writes for a link, rich text or colour card: its plain text
// (rich text reduced, see ClipboardService::plainText) as UTF-8, reduced and encoded on the
// thread pool so that the body and its text are made and let go of there. Empty when no
// readable text is left; nothing when the card is gone or its body could not be read.
QCoro::Task<std::optional<PasteboardWriter::Item>> plainText(std::shared_ptr<ClipCard> card);

// The items ClipboardService::copyCards would write for the cards, with the bytes of their
// image and file cards; cards gone meanwhile are left out. None where copyCards refuses or
// no card could be read.
QCoro::Task<QList<PasteboardWriter::Item>> madeTogether(QList<std::shared_ptr<ClipCard>> cards,
                                                        QHash<QUuid, QByteArray> imageBytes);

} // namespace CardCopyItem
} // namespace pinora
