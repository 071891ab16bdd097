/*
 * Turns cards into pasteboard items in two stages: a plan of representations for each card, then
 * their bytes, made in plan order so that a generated form is made only when no earlier one has
 * its type. Single copies run through copyItem() and writeItem(), lists through cardsItems(),
 * items() and writeItems(), and both end in PasteboardWriter::write(). Cards without their bytes
 * or still awaiting content are turned away in copyItem() and cardsItems(), so entries() and
 * items() rely on callers having done that. Nothing is kept between calls but the cached answer of
 * canWriteTiff().
 */
#include "CardCopyOut.h"

#include "ClipCard.h"
#include "ClipboardService.h"
#include "ColorArchive.h"
#include "HTMLMerge.h"
#include "HTMLPlainText.h"
#include "HTMLText.h"
#include "ImageUtils.h"
#include "Pasteboard.h"
#include "PasteboardTypes.h"
#include "UniformType.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>

namespace pinora::ClipboardService {
namespace {

const QString plainTextMime = QStringLiteral("text/plain");

// The pasteboard type of a card type's content when the card names none. Card type
// detection keeps the same table for capture; it lives with capture, which builds on
// this module, so copy-out cannot reach it.
std::function<QByteArray()> utf8Of(const QString& text)
{
    // The lambda owns its copy of the text, so it can outlive the card; the conversion to UTF-8
    // waits until the provider is called.
    return [text] { return text.toUtf8(); };
}

bool isColorType(const QString& uti)
{
    return uti == TypeId::cocoaColor || uti == TypeId::uikitColor;
}

// What a stored representation must be to go on the pasteboard: a real type identifier
// with bytes. The colour JSON is the program's own and never leaves it, and a colour
// archive of the other platform would reach readers here as a garbled colour.
bool isWritable(const ClipRepresentation& representation)
{
    // A slash marks a MIME name standing where a type identifier belongs, "image/png" as against
    // "public.png".
    if (representation.uti.isEmpty() || representation.uti.contains(QLatin1Char('/')) ||
        representation.data.isEmpty())
        return false;
    if (representation.mime == PasteboardTypes::colorJSON)
        return false;
    // For the two colour types decode() is a test of length: 8 bytes pass and any other size is
    // dropped. Other types skip the test.
    return !isColorType(representation.uti) || ColorArchive::decode(representation.data);
}

// The forms a card's type can be turned into from its content, richest first for links and rich
// text. Order matters, since representations() keeps it. Image and other cards have none and
// depend on their primary and stored forms.
QList<PlannedRepresentation> generatedRepresentations(const ClipCard& card)
{
    const QString content = card.content();
    switch (card.type()) {
    case ClipType::text:
        return {PlannedRepresentation::generated(TypeId::utf8PlainText, plainTextMime,
                                                 utf8Of(content))};
    case ClipType::link:
        return {PlannedRepresentation::generated(TypeId::url, QStringLiteral("text/uri-list"),
                                                 utf8Of(content)),
                PlannedRepresentation::generated(TypeId::utf8PlainText, plainTextMime,
                                                 utf8Of(content))};
    case ClipType::richText:
        return {PlannedRepresentation::generated(TypeId::html, QStringLiteral("text/html"),
                                                 [content] { return HTMLText::utf8Data(content); }),
                PlannedRepresentation::generated(TypeId::utf8PlainText, plainTextMime, [content] {
                    return HTMLPlainText::plainText(content).toUtf8();
                })};
    case ClipType::color: {
        // The JSON is fetched now and captured, because the provider must not go back to the card.
        const auto json = dataForMime(card.representations(), PasteboardTypes::colorJSON);
        return {
            PlannedRepresentation::generated(TypeId::utf8PlainText, plainTextMime, utf8Of(content)),
            PlannedRepresentation::generated(
                PasteboardTypes::cocoaColor, PasteboardTypes::colorArchive,
                [json, content] { return colorArchive(json, content).value_or(QByteArray()); })};
    }
    case ClipType::image:
    case ClipType::other:
        break;
    }
    return {};
}

// Picks the bytes that go out under primaryUTI(), so the two must be changed together. Bytes given
// by the caller win; rich text without a type of its own goes through HTMLText, and everything
// else is the content as UTF-8.
std::function<QByteArray()> primaryBytes(const ClipCard& card, const ImageBytes& imageBytes)
{
    if (imageBytes)
        return [bytes = *imageBytes] { return bytes; };
    const QString content = card.content();
    if (card.type() == ClipType::richText && card.canonicalUTI().isEmpty())
        return [content] { return HTMLText::utf8Data(content); };
    return utf8Of(content);
}

PasteboardWriter::Item dataEntries(const QList<ClipRepresentation>& representations)
{
    PasteboardWriter::Item item;
    for (const ClipRepresentation& representation : representations)
        item.append(PasteboardWriter::Entry::data(representation));
    return item;
}

} // namespace

QString PlannedRepresentation::uti() const
{
    if (const ClipRepresentation* representation = stored())
        return representation->uti;
    return std::get<GeneratedRepresentation>(value).uti;
}

QByteArray PlannedRepresentation::data() const
{
    if (const ClipRepresentation* representation = stored())
        return representation->data;
    const auto& generated = std::get<GeneratedRepresentation>(value);
    // Calling an empty std::function would throw, so a missing provider counts as no bytes.
    return generated.provider ? generated.provider() : QByteArray();
}

QString primaryUTI(const ClipCard& card, const ImageBytes& imageBytes)
{
    const QString canonical = card.canonicalUTI();
    if (!canonical.isEmpty()) {
        // Without image bytes the primary is written as UTF-8, and a UTF-16 type would make
        // readers decode it wrongly. Bytes from the caller are passed on untouched, so they keep
        // their type.
        if (!imageBytes && PasteboardTypes::utf16TextUTIs().contains(canonical))
            return TypeId::utf8PlainText;
        return canonical;
    }
    switch (card.type()) {
    case ClipType::image:
        // The bytes themselves tell the image type; PNG stands in when there are none to inspect.
        return imageBytes ? ImageUtils::typeIdentifier(*imageBytes) : TypeId::png;
    case ClipType::other:
        // A MIME type with no known identifier falls back to generic data.
        return PasteboardTypes::uti(card.canonicalMime()).value_or(TypeId::data);
    default:
        return defaultUTI(card.type());
    }
}

QList<PlannedRepresentation> plannedRepresentations(const ClipCard& card,
                                                    const ImageBytes& imageBytes)
{
    QList<PlannedRepresentation> plan{PlannedRepresentation::generated(
        primaryUTI(card, imageBytes), card.canonicalMime(), primaryBytes(card, imageBytes))};
    // Missing identifiers are filled in before the test, since isWritable() refuses an entry whose
    // identifier is empty.
    for (ClipRepresentation& stored : PasteboardTypes::fillingMissingUTIs(card.representations())) {
        if (isWritable(stored))
            plan.append(PlannedRepresentation::original(std::move(stored)));
    }
    // Generated forms come last so that the primary and the stored originals win over them in
    // representations().
    plan += generatedRepresentations(card);
    return plan;
}

QList<ClipRepresentation> representations(const ClipCard& card, const ImageBytes& imageBytes)
{
    QList<ClipRepresentation> made;
    for (const PlannedRepresentation& planned : plannedRepresentations(card, imageBytes)) {
        // Stored bytes are kept whatever came before them; only generated entries, the primary
        // included, are checked against earlier types.
        if (const ClipRepresentation* stored = planned.stored()) {
            made.append(*stored);
            continue;
        }
        const auto& generated = std::get<GeneratedRepresentation>(planned.value);
        // The comparison is with what was made, not with the plan: a primary dropped for having no
        // bytes does not block a later form of its type. A text card without a canonical type or
        // stored forms plans UTF-8 text twice, and the second is skipped here.
        const bool taken = std::any_of(made.cbegin(), made.cend(), [&](const auto& earlier) {
            return earlier.uti == generated.uti;
        });
        if (taken)
            continue;
        // Made only after the type check, so that a long body is not converted for an entry that
        // would be thrown away.
        QByteArray bytes = planned.data();
        if (!bytes.isEmpty())
            made.append(ClipRepresentation{generated.mime, generated.uti, std::move(bytes), false});
    }
    return made;
}

PasteboardWriter::Item entries(const ClipCard& card, const ImageBytes& imageBytes)
{
    const QList<ClipRepresentation> made = representations(card, imageBytes);
    PasteboardWriter::Item item = dataEntries(made);
    const bool hasTiff = std::any_of(made.cbegin(), made.cend(), [](const auto& representation) {
        return representation.uti == PasteboardTypes::tiff;
    });
    // Needs the image bytes, since the promise is kept from them alone. An image that already goes
    // out as TIFF gets no second one.
    if (card.type() == ClipType::image && imageBytes && !hasTiff && canWriteTiff()) {
        item.append(PasteboardWriter::Entry::promised(
            PasteboardTypes::tiff, [bytes = *imageBytes] { return tiffData(bytes); }));
    }
    return item;
}

// Text-like cards are gathered during the loop and their item is filled in afterwards, when their
// number is known. For text A, an image and text B the slot is 0, and the result is A and B
// merged, then the image.
QList<PasteboardWriter::Item> items(const CardList& cards,
                                    const QHash<QUuid, QByteArray>& imageBytes)
{
    QList<PasteboardWriter::Item> result;
    CardList shared;
    qsizetype sharedSlot = -1;
    for (const auto& card : cards) {
        if (card->hasBinaryContent()) {
            const auto bytes = imageBytes.constFind(card->id());
            result.append(
                entries(*card, bytes == imageBytes.cend() ? ImageBytes() : ImageBytes(*bytes)));
            continue;
        }
        if (shared.isEmpty()) {
            // Kept as an index because later appends may move the list's elements.
            sharedSlot = result.size();
            result.append(PasteboardWriter::Item());
        }
        shared.append(card);
    }
    // A lone card keeps its full set of forms, such as a link's URL type and its stored originals;
    // merging would reduce it to text and perhaps HTML.
    if (shared.size() == 1)
        result[sharedSlot] = entries(*shared.first(), std::nullopt);
    else if (shared.size() > 1)
        result[sharedSlot] = dataEntries(mergedRepresentations(shared));
    return result;
}

QList<ClipRepresentation> mergedRepresentations(const CardList& cards)
{
    QList<ClipRepresentation> merged;
    const bool anyRichText = std::any_of(cards.cbegin(), cards.cend(), [](const auto& card) {
        return card->type() == ClipType::richText;
    });
    if (anyRichText) {
        QStringList fragments;
        for (const auto& card : cards) {
            // Cards of other types are wrapped as HTML paragraphs, so that each can stand as a
            // fragment of the merged document.
            fragments.append(card->type() == ClipType::richText
                                 ? card->content()
                                 : HTMLText::paragraph(card->content()));
        }
        merged.append(ClipRepresentation{QStringLiteral("text/html"), TypeId::html,
                                         HTMLText::utf8Data(MergedHTML::merge(fragments)), false});
    }
    QStringList texts;
    for (const auto& card : cards) {
        // Rich text is reduced to its text, so no markup reaches the plain form. A link followed
        // by rich text gives the URL, a newline, then that text.
        texts.append(card->type() == ClipType::richText ? HTMLPlainText::plainText(card->content())
                                                        : card->content());
    }
    merged.append(ClipRepresentation{plainTextMime, TypeId::utf8PlainText,
                                     texts.join(QLatin1Char('\n')).toUtf8(), false});
    return merged;
}

bool copy(const ClipCard& card, const ImageBytes& imageBytes, Pasteboard& board)
{
    // A refusal travels as an empty item, which writeItem() turns into false.
    return writeItem(copyItem(card, imageBytes), board);
}

PasteboardWriter::Item copyItem(const ClipCard& card, const ImageBytes& imageBytes)
{
    if (card.hasBinaryContent() && !imageBytes)
        return {};
    if (card.isAwaitingContent())
        return {};
    return entries(card, imageBytes);
}

bool writeItem(const PasteboardWriter::Item& item, Pasteboard& board)
{
    // The item is tested before it is wrapped, because a list holding one empty item would pass
    // the check in writeItems().
    return !item.isEmpty() && writeItems({item}, board);
}

bool copyCards(const CardList& cards, const QHash<QUuid, QByteArray>& imageBytes, Pasteboard& board)
{
    return writeItems(cardsItems(cards, imageBytes), board);
}

QList<PasteboardWriter::Item> cardsItems(const CardList& cards,
                                         const QHash<QUuid, QByteArray>& imageBytes)
{
    // A card whose bytes are not at hand is left out, as a single copy refuses it: its
    // text would otherwise go out under its image type.
    CardList ready;
    std::copy_if(cards.cbegin(), cards.cend(), std::back_inserter(ready), [&](const auto& card) {
        return !card->isAwaitingContent() &&
               (!card->hasBinaryContent() || imageBytes.contains(card->id()));
    });
    if (ready.isEmpty())
        return {};
    // After the filter, each image or file card here has an entry in the hash, and the order of
    // the cards is unchanged.
    return items(ready, imageBytes);
}

bool writeItems(const QList<PasteboardWriter::Item>& items, Pasteboard& board)
{
    if (items.isEmpty())
        return false;
    return PasteboardWriter::write(items, board);
}

std::optional<QString> plainText(const ClipCard& card)
{
    if (card.isAwaitingContent() || !supportsCopyAsPlainText(card.type()))
        return std::nullopt;
    // Types the overload does not handle, plain text cards among them, come back empty and end as
    // nullopt.
    QString text = plainText(card.type(), card.content());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString plainText(ClipType type, const QString& content)
{
    switch (type) {
    case ClipType::link:
    case ClipType::color:
        return content;
    case ClipType::richText:
        return HTMLPlainText::plainText(content);
    default:
        return {};
    }
}

PasteboardWriter::Item plainTextItem(const QString& text)
{
    return {PasteboardWriter::Entry::data(
        ClipRepresentation{plainTextMime, TypeId::utf8PlainText, text.toUtf8(), false})};
}

bool copyPlainText(const QString& text, Pasteboard& board)
{
    return writeItem(plainTextItem(text), board);
}

qint64 changeCount(const Pasteboard& board)
{
    return board.changeCount();
}

bool canWriteTiff()
{
    // The formats are asked for once per process; initialising a local static is thread-safe.
    static const bool supported = QImageWriter::supportedImageFormats().contains("tiff");
    return supported;
}

QByteArray tiffData(const QByteArray& imageBytes)
{
    const QImage image = QImage::fromData(imageBytes);
    if (image.isNull())
        return {};
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    // A failed save returns nothing rather than whatever was already written to the buffer.
    if (!image.save(&buffer, "TIFF"))
        return {};
    return tiff;
}

} // namespace pinora::ClipboardService
