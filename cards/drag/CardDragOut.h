#pragma once

#include "CardDragMimeData.h"

#include <QString>

#include <memory>

namespace pinora {

class ClipCard;
class ImageStore;

// What a card dragged out of a grid offers other programs. Inside the program the drag
// is marked as a card drag (CardDragMimeData); outside it the receiver gets the card's
// content in every form the card can give, the card's own type first. Only values copied
// from the card when the drag starts are kept; every format's bytes are read or made when
// a receiver asks for them.
namespace CardDragOut {

// The type of a binary card's original file: its own type, else the declared type of its
// MIME type, else PNG for an image and plain data for anything else.
QString blobTypeIdentifier(const ClipCard& card);

// The formats of the card, in order:
// - a card with binary content: its original file's data, and the file itself (as a
//   uri-list of a share export named after the card's title, written under `exportRoot`
//   when asked), both only when the original is on this machine;
// - a card whose content is still to arrive: nothing;
// - any other card: for a link to an http or https address that address as a URL; then
//   the card's planned representations, each format once, at its first occurrence.
// No URL list reaches a receiver for anything but an http or https link, so a drop can
// never make a receiver fetch or copy an address of another kind.
QList<CardDragMimeData::Offer> offers(const ClipCard& card, const ImageStore& images,
                                      const QString& exportRoot);

std::unique_ptr<CardDragMimeData> mimeData(const ClipCard& card, const ImageStore& images,
                                           const QString& exportRoot);

// The drag of a card the window holds without its body, which may be large: it starts with
// what the card's row tells (a binary card's formats in full, since its original is a file;
// for a text-like card the formats of its type, without bytes) and takes the offers of
// `offers()`, their bytes made, once the body has been read on the thread pool. Bytes a
// receiver asks for before then are empty: the window never waits for the read.
std::unique_ptr<CardDragMimeData> mimeDataReadingBody(std::shared_ptr<ClipCard> card,
                                                      const ImageStore& images,
                                                      const QString& exportRoot);

} // namespace CardDragOut
} // namespace pinora
