/*
 * Decides which card each captured record becomes. pendingContents hands the records one by one to
 * classify, which looks for a file URL first and then goes by the record's primary kind. The
 * function for that kind builds a Pending, gives an empty success to have the record skipped, or
 * gives an error that ends the whole call. Some paths cross over: rich text falls back to plain
 * text, plain text that is a file URL is read as a file, and a URL that is no link is classified
 * again as text.
 */
#include "PendingContent.h"

#include "BackgroundWork.h"
#include "CardTypeDetection.h"
#include "ContentLimits.h"
#include "HTMLPlainText.h"
#include "HTMLText.h"
#include "ImageUtils.h"
#include "PasteboardTypes.h"
#include "SharedFile.h"
#include "TextHelpers.h"
#include "UniformType.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringDecoder>

#include <algorithm>

namespace pinora::ClipboardCapture {
namespace {

using PasteboardTypes::Kind;
using Classified = Result<std::optional<Pending>, ReadError>;
using Record = CapturedPasteboardItem;

const QString colorMime = QStringLiteral("application/vnd.pinora.color");
const QString htmlMime = QStringLiteral("text/html");
const QString uriListMime = QStringLiteral("text/uri-list");

// HTML is first judged on this many characters; the whole text only when they hold none.
constexpr int htmlProbe = 32768;

Kind kindOf(const Record& record)
{
    // Types whose data was skipped count as well, so a record keeps its kind even when the bytes
    // that gave it are not there. The choice in `preferred` leaves them out, because it needs a
    // type that can be read.
    return PasteboardTypes::primaryKind(record.representationUTIs() + record.skippedUTIs);
}

std::optional<QString> preferred(const Record& record, Kind kind)
{
    return PasteboardTypes::preferredType(record.representationUTIs(), kind);
}

std::optional<QByteArray> dataOf(const Record& record, const QString& uti)
{
    return dataForUti(record.representations, uti);
}

QList<ClipRepresentation> othersThan(const Record& record, const QString& uti)
{
    QList<ClipRepresentation> others;
    for (const ClipRepresentation& representation : record.representations) {
        if (representation.uti != uti)
            others.append(representation);
    }
    // The canonical type is taken out before the storage bounds are applied, so it uses up none of
    // the room for the others.
    return PasteboardTypes::storedRepresentations(others);
}

ClipRepresentation urlRepresentation(const QString& uti, const QUrl& url)
{
    return {PasteboardTypes::mimeType(uti), uti, url.toString(QUrl::FullyEncoded).toUtf8(), false};
}

bool isReadable(const QString& html)
{
    return !HTMLPlainText::plainText(html, htmlProbe).isEmpty() ||
           !HTMLPlainText::plainText(html).isEmpty();
}

ReadError readErrorOf(SharedFile::BoundedReadFailure failure)
{
    // The size limit belongs to pictures, the only files taken, so a file over it is reported as
    // an image. An empty file counts as unsupported, not as unreadable.
    switch (failure) {
    case SharedFile::BoundedReadFailure::notARegularFile:
    case SharedFile::BoundedReadFailure::empty:
        return ReadError::unsupportedFile;
    case SharedFile::BoundedReadFailure::tooLarge:
        return ReadError::imageTooLarge;
    case SharedFile::BoundedReadFailure::unreadable:
        break;
    }
    return ReadError::fileUnreadable;
}

// What a file's name extension says it holds. Absent without an extension; an extension
// no one registered stands for an undeclared type that is no image.
struct ExtensionType {
    bool declared = false;
    bool image = false;
};

std::optional<ExtensionType> extensionType(const QUrl& url)
{
    const QFileInfo file(url.toLocalFile());
    if (file.suffix().isEmpty())
        return std::nullopt;
    // Goes by the name alone and never opens the file, so it still answers after a failed read.
    // When several types claim the extension, the first one counts.
    const QList<QMimeType> mimes = QMimeDatabase().mimeTypesForFileName(file.fileName());
    if (mimes.isEmpty())
        return ExtensionType{};
    const auto type = UniformType::fromMimeType(mimes.first().name(), TypeId::data);
    if (!type)
        return ExtensionType{};
    return ExtensionType{type->isDeclared(), type->conforms(TypeId::image)};
}

// The image type of bytes that decode to at least one picture; nothing otherwise.
std::optional<QString> decodableImageType(const QByteArray& bytes)
{
    const QString mime =
        ImageUtils::sniffMimeType(bytes).value_or(QMimeDatabase().mimeTypeForData(bytes).name());
    const auto type = UniformType::fromMimeType(mime, TypeId::image);
    if (!type || !type->conforms(TypeId::image))
        return std::nullopt;
    // A known signature does not prove that the picture decodes, so the smallest thumbnail is made
    // as a test and thrown away.
    if (!ImageUtils::thumbnail(bytes, 1))
        return std::nullopt;
    return type->identifier();
}

// Bytes for a file whose read failed: the item's own picture when the name promises an
// image, or why there is nothing.
Result<QByteArray, ReadError> fallbackForFailedRead(const Record& record, const QUrl& url,
                                                    ReadError failure)
{
    // For an unreadable file the name decides: "photo.png" is replaced by the record's own image
    // data if there is some, "notes.txt" is refused as unsupported, and "README", which has no
    // extension, stays unreadable.
    const std::optional<ExtensionType> type = extensionType(url);
    switch (failure) {
    case ReadError::fileUnreadable:
        if (!type)
            return ReadError::fileUnreadable;
        if (type->image) {
            const auto uti = preferred(record, Kind::image);
            const auto bytes = uti ? dataOf(record, *uti) : std::nullopt;
            if (bytes)
                return *bytes;
            return ReadError::fileUnreadable;
        }
        return ReadError::unsupportedFile;
    case ReadError::imageTooLarge:
        // Only a declared type that is no image changes the answer. Without an extension, or with
        // an unknown one, the file may still be a picture, so the size remains the reason given.
        if (type && type->declared && !type->image)
            return ReadError::unsupportedFile;
        return ReadError::imageTooLarge;
    default:
        return ReadError::unsupportedFile;
    }
}

// Declared ahead because nonWebUrlItem, which classify leads to, calls it again.
Classified classify(const Record& record);

Classified nothing()
{
    // A success without a card, which pendingContents passes over; an error would end the whole
    // call.
    return std::optional<Pending>();
}

Classified value(Pending pending)
{
    return std::optional<Pending>(std::move(pending));
}

// Only pictures are taken from files; every other file is refused.
Classified fileItem(const Record& record, const QUrl& url)
{
    // A read already made for the record is used as it is, its failure included; the file is
    // opened here only when there was none.
    const Result<QByteArray, SharedFile::BoundedReadFailure> read =
        record.fileContents ? *record.fileContents
                            : SharedFile::readBounded(url, ImageUtils::maxImageBytes);
    Result<QByteArray, ReadError> bytes =
        read ? Result<QByteArray, ReadError>(read.value())
             : fallbackForFailedRead(record, url, readErrorOf(read.error()));
    if (!bytes)
        return bytes.error();
    // Checked again because the bytes may come from the record, as an earlier read or as its image
    // data, and then no limit was applied here.
    if (bytes->size() > ImageUtils::maxImageBytes)
        return ReadError::imageTooLarge;
    const std::optional<QString> uti = decodableImageType(*bytes);
    if (!uti)
        return ReadError::unsupportedFile;
    // The picture type comes from the bytes, not from the file name, and nothing else of the
    // record is kept beside it.
    return value(Pending{
        ClipType::image, {}, std::move(bytes.value()), PasteboardTypes::mimeType(*uti), *uti, {}});
}

Classified dataItem(const Record& record, Kind kind, ClipType type)
{
    std::optional<QString> uti = preferred(record, kind);
    if (!uti && !record.representations.isEmpty())
        uti = record.representations.first().uti;
    if (!uti)
        return nothing();
    const auto bytes = dataOf(record, *uti);
    // Missing or empty data leaves the record out instead of failing the call.
    if (!bytes || bytes->isEmpty())
        return nothing();
    QString mime = PasteboardTypes::mimeType(*uti);
    // The type says nothing about the picture format, so the bytes are asked instead.
    if (type == ClipType::image && mime == PasteboardTypes::octetStream)
        mime = ImageUtils::mimeType(*bytes);
    return value(Pending{type, {}, *bytes, mime, *uti, othersThan(record, *uti)});
}

Classified colorItem(const Record& record)
{
    // Without a colour code there is no text to show, so the raw colour data becomes an `other`
    // card.
    if (!record.colorHex)
        return dataItem(record, Kind::color, ClipType::other);
    // The colour code is derived and is none of the representations, so no type is taken out here.
    // The JSON form is appended after the bounds are applied, so they cannot drop it.
    QList<ClipRepresentation> kept = PasteboardTypes::storedRepresentations(record.representations);
    if (record.colorFloat) {
        kept.append(ClipRepresentation{PasteboardTypes::colorJSON, PasteboardTypes::colorJSON,
                                       *record.colorFloat, false});
    }
    return value(Pending{ClipType::color, *record.colorHex, std::nullopt, colorMime,
                         TypeId::utf8PlainText, kept});
}

QString decodedText(const QByteArray& bytes, const QString& uti)
{
    if (PasteboardTypes::utf16TextUTIs().contains(uti)) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        // The conversion runs when the result is assigned to the QString, so hasError has to be
        // asked after that. Bytes that are not valid UTF-16 despite their type are read as UTF-8,
        // which replaces bad sequences and does not fail.
        QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    return QString::fromUtf8(bytes);
}

Classified plainTextItem(const Record& record)
{
    const auto uti = preferred(record, Kind::plainText);
    const auto bytes = uti ? dataOf(record, *uti) : std::nullopt;
    if (!bytes)
        return nothing();
    // Surrounding whitespace is removed before the text is tested and stored, so a text of spaces
    // and line breaks gives no card.
    const QString text = withoutSurroundingWhitespace(decodedText(*bytes, *uti)).toString();
    if (text.isEmpty())
        return nothing();
    if (const auto file = PasteboardTypes::fileURL(text))
        return fileItem(record, *file);
    // The text may still prove to be something more specific, such as a link; the MIME type
    // follows the detected type.
    const ClipType type = ClipboardService::detectType(text);
    return value(Pending{type, text, std::nullopt, canonicalMime(type),
                         PasteboardTypes::normalizedTextUTI(*uti), othersThan(record, *uti)});
}

Pending richText(const QString& html, QList<ClipRepresentation> kept)
{
    return Pending{ClipType::richText, html, std::nullopt, htmlMime, TypeId::html, std::move(kept)};
}

// Rich text that shows nothing readable is taken as its plain text instead.
Classified richTextItem(const Record& record)
{
    // HTML from the source decides alone: when it shows nothing readable, the plain text is used
    // and other rich text in the record is not tried.
    if (const auto htmlBytes = dataOf(record, TypeId::html)) {
        const QString html = QString::fromUtf8(*htmlBytes);
        if (isReadable(html))
            return value(richText(html, othersThan(record, TypeId::html)));
        return plainTextItem(record);
    }
    const auto uti = preferred(record, Kind::richText);
    const auto bytes = uti ? dataOf(record, *uti) : std::nullopt;
    if (bytes) {
        // The HTML was made here, so the RTF it came from stays with the card.
        const std::optional<QString> html = HTMLText::fromRichText(*bytes, *uti);
        if (html && isReadable(*html))
            return value(
                richText(*html, PasteboardTypes::storedRepresentations(record.representations)));
    }
    return plainTextItem(record);
}

Classified linkItem(const Record& record)
{
    // Needs record.url to be set, which urlItem checks first. The plain URL type stands in when no
    // URL representation is held.
    const QString uti = preferred(record, Kind::url).value_or(TypeId::url);
    return value(Pending{ClipType::link, record.url->toString(QUrl::FullyEncoded), std::nullopt,
                         uriListMime, uti, othersThan(record, uti)});
}

// A mail address, a custom scheme or anything else that is no web page is kept as text,
// with the URL beside it so it still pastes as one.
Classified nonWebUrlItem(const Record& record)
{
    const QUrl url = *record.url;
    const QString uti = preferred(record, Kind::url).value_or(TypeId::url);
    Record copy = record;
    // With its URL gone the copy cannot come back here: even if a skipped type still makes its
    // kind a URL, urlItem gives nothing at once.
    copy.url.reset();
    copy.representations.removeIf([](const ClipRepresentation& representation) {
        return PasteboardTypes::kind(representation.uti) == Kind::url;
    });
    const Kind copyKind = kindOf(copy);
    // The copy may have lost its only content. A record that held just "tel:123" gets that string
    // as plain text, so classify has something to make a card from.
    if (copyKind != Kind::richText && copyKind != Kind::plainText)
        copy.representations.append(urlRepresentation(TypeId::utf8PlainText, url));
    Classified value = classify(copy);
    // An error or an empty result is passed on unchanged.
    if (!value || !value.value())
        return value;
    Pending& pending = *value.value();
    // A card of another type, such as an image from text that named a file, is left as it is. For
    // text, the URL is added after the bounds are applied, so they cannot drop it.
    if (pending.type == ClipType::text || pending.type == ClipType::richText) {
        pending.representations = PasteboardTypes::storedRepresentations(pending.representations);
        pending.representations.append(urlRepresentation(uti, url));
    }
    return value;
}

Classified urlItem(const Record& record)
{
    if (!record.url)
        return nothing();
    // The encoded form is tested, the same string that linkItem stores as the card's content.
    if (ClipboardService::detectType(record.url->toString(QUrl::FullyEncoded)) == ClipType::link)
        return linkItem(record);
    return nonWebUrlItem(record);
}

Classified otherItem(const Record& record)
{
    // Data of a type no card can hold is reported to the user, while a record whose
    // representations are all empty is skipped.
    const bool holdsData = std::any_of(
        record.representations.cbegin(), record.representations.cend(),
        [](const ClipRepresentation& representation) { return !representation.data.isEmpty(); });
    if (holdsData)
        return ReadError::unsupportedFile;
    return nothing();
}

// Documents, archives and folders offered beside text cannot become a card of their own.
bool offersDocument(const Record& record)
{
    // Skipped types count here too, so a document is refused even when its data was not captured.
    const QStringList offered = record.representationUTIs() + record.skippedUTIs;
    return std::any_of(offered.cbegin(), offered.cend(), [](const QString& uti) {
        return PasteboardTypes::kind(uti) == Kind::other && PasteboardTypes::isDocumentType(uti);
    });
}

Classified classify(const Record& record)
{
    // Comes before the kind, so a record with a usable file URL is treated as a file whatever else
    // it offers.
    if (const auto file = record.fileURL())
        return fileItem(record, *file);
    const Kind kind = kindOf(record);
    switch (kind) {
    case Kind::color:
        return colorItem(record);
    case Kind::image:
        return dataItem(record, Kind::image, ClipType::image);
    case Kind::fileURL:
        // The item names a file, but no usable file URL came with it.
        return ReadError::fileUnreadable;
    case Kind::richText:
        return richTextItem(record);
    case Kind::url:
    case Kind::plainText:
    case Kind::other:
        break;
    }
    // Reached only for URLs, plain text and other data. Colours, images and rich text have
    // returned by now, so a document type beside them does not stop their card.
    if (offersDocument(record))
        return ReadError::unsupportedFile;
    if (kind == Kind::url)
        return urlItem(record);
    if (kind == Kind::plainText)
        return plainTextItem(record);
    return otherItem(record);
}

} // namespace

Result<QList<Pending>, ReadError> pendingContents(const Snapshot& snapshot)
{
    QList<Pending> values;
    // Counts records, not cards: of 60 records the first 50 are looked at, and those that give
    // nothing use up places too.
    const qsizetype count = std::min<qsizetype>(snapshot.items.size(), maxPendingRecords);
    for (qsizetype i = 0; i < count; ++i) {
        Classified value = classify(snapshot.items.at(i));
        // The first error ends the loop and discards the cards collected so far.
        if (!value)
            return value.error();
        if (!value.value())
            continue;
        // Only cards without bytes are measured, as their whole content is the string.
        if (!value.value()->bytes && !ContentLimits::fits(value.value()->content))
            return ReadError::contentTooLarge;
        values.append(std::move(*value.value()));
    }
    return values;
}

// Taken by value and moved into the job, so the caller's snapshot need not outlive the call while
// the work runs on another thread.
QCoro::Task<Result<QList<Pending>, ReadError>> pending(Snapshot snapshot)
{
    auto work =
        inBackground([snapshot = std::move(snapshot)] { return pendingContents(snapshot); });
    Result<QList<Pending>, ReadError> values = co_await std::move(work);
    co_return values;
}

} // namespace pinora::ClipboardCapture
