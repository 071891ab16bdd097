#pragma once

#include "ClipRepresentation.h"
#include "ClipType.h"
#include "PasteboardWriter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace pinora {

class ClipCard;
class Pasteboard;

// Stored cards turned back into pasteboard content: for each card a primary
// representation from its content (or from the image bytes the caller read), the
// representations stored with it, and those its type generates. Blob files are never
// read here; callers pass the bytes of image and file cards.
namespace ClipboardService {

// Bytes made on demand from values captured when the plan was made, never from the card.
struct GeneratedRepresentation {
    QString uti;
    QString mime;
    std::function<QByteArray()> provider;
};

// One representation offered for a card, in plan order.
struct PlannedRepresentation {
    std::variant<ClipRepresentation, GeneratedRepresentation> value;

    static PlannedRepresentation original(ClipRepresentation representation)
    {
        return {std::move(representation)};
    }
    static PlannedRepresentation generated(QString uti, QString mime,
                                           std::function<QByteArray()> provider)
    {
        return {GeneratedRepresentation{std::move(uti), std::move(mime), std::move(provider)}};
    }

    const ClipRepresentation* stored() const { return std::get_if<ClipRepresentation>(&value); }
    QString uti() const;
    // Stored bytes, or the provider run anew on every call.
    QByteArray data() const;
};

using ImageBytes = std::optional<QByteArray>;
using CardList = QList<std::shared_ptr<ClipCard>>;

QString primaryUTI(const ClipCard& card, const ImageBytes& imageBytes);

// The primary first, then the stored representations that can be written, then the
// generated ones of the card's type.
QList<PlannedRepresentation> plannedRepresentations(const ClipCard& card,
                                                    const ImageBytes& imageBytes);

// The plan with every generated representation made now; a generated one gives way to
// an earlier representation of the same type, and one without bytes is left out.
QList<ClipRepresentation> representations(const ClipCard& card, const ImageBytes& imageBytes);

// The card's pasteboard item; an image also promises TIFF, made only when asked for.
PasteboardWriter::Item entries(const ClipCard& card, const ImageBytes& imageBytes);

// Image and file cards each get an item; every other card shares one item, placed where
// the first of them stands.
QList<PasteboardWriter::Item> items(const CardList& cards,
                                    const QHash<QUuid, QByteArray>& imageBytes);

// The shared item of several text-like cards: one merged HTML document when any of them
// is rich text, and always their plain texts line by line.
QList<ClipRepresentation> mergedRepresentations(const CardList& cards);

// Refused (false, nothing written) for an image or file card without bytes and for a
// card still waiting for its content.
bool copy(const ClipCard& card, const ImageBytes& imageBytes, Pasteboard& board);
// The item copy() writes, made where its bytes may take long to make (a large body is
// turned into bytes here), and written later by writeItem(); empty where copy() refuses.
// Safe on any thread for a card the thread may read.
PasteboardWriter::Item copyItem(const ClipCard& card, const ImageBytes& imageBytes);
// Writes what copyItem() made, sharing its bytes rather than copying them; false, nothing
// written, for an empty item.
bool writeItem(const PasteboardWriter::Item& item, Pasteboard& board);
// Cards waiting for their content are left out; false when none is left.
bool copyCards(const CardList& cards, const QHash<QUuid, QByteArray>& imageBytes,
               Pasteboard& board);
// The items copyCards() writes, made where their bytes may take long to make, and written
// later by writeItems(); none where copyCards() refuses. Safe on any thread for cards the
// thread may read.
QList<PasteboardWriter::Item> cardsItems(const CardList& cards,
                                         const QHash<QUuid, QByteArray>& imageBytes);
// False, nothing written, for no items.
bool writeItems(const QList<PasteboardWriter::Item>& items, Pasteboard& board);

// The text "copy as plain text" writes: links and colours as they are, rich text reduced
// to its text; nothing for other cards or when nothing readable is left.
std::optional<QString> plainText(const ClipCard& card);
// The same for a body of that type (links and colours as they are, rich text reduced);
// empty for other types. Safe on any thread.
QString plainText(ClipType type, const QString& content);
// The item copyPlainText() writes, made where turning a long text into bytes may take
// long; written later by writeItem().
PasteboardWriter::Item plainTextItem(const QString& text);
bool copyPlainText(const QString& text, Pasteboard& board);

qint64 changeCount(const Pasteboard& board);

// Whether this installation can encode TIFF; without it no TIFF is promised, so that no
// reader is offered a type that always comes back empty.
bool canWriteTiff();
// The image as TIFF; empty when it does not decode.
QByteArray tiffData(const QByteArray& imageBytes);

} // namespace ClipboardService

} // namespace pinora
