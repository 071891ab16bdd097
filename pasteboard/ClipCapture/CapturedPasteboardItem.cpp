/*
 * Turns what a pasteboard offers into records, one per item that gives something to keep.
 * readGeneralPasteboard lists the types and hands capture a Source of callbacks, through which
 * capture asks for the bytes of one type at a time. Each item's types are first split into those
 * to read and those only noted as skipped, then read by kind under shrinking budgets. The record's
 * constructor derives the URL and colour from the bytes that arrived. An error ends the whole
 * capture, so items already read are not returned with it.
 */
#include "CapturedPasteboardItem.h"

#include "ColorArchive.h"
#include "ColorFloat.h"
#include "Pasteboard.h"
#include "PasteboardTypes.h"
#include "TextHelpers.h"
#include "UniformType.h"

#include <QHash>

#include <algorithm>

namespace pinora {
namespace {

using ClipboardCapture::ReadError;
using PasteboardTypes::Kind;

// Formats that make a TIFF beside them redundant.
bool isPreferredImage(const QString& uti)
{
    static const QStringList preferred{TypeId::png,  TypeId::jpeg, TypeId::heic, TypeId::heif,
                                       TypeId::avif, TypeId::gif,  TypeId::webP};
    return preferred.contains(uti);
}

// How one read went: bytes, nothing offered, over its limit, or a reason to stop.
struct ReadOutcome {
    // Set but empty when a type answered with zero bytes, which capture treats differently from no
    // answer at all.
    std::optional<QByteArray> bytes;
    bool overLimit = false;
    bool unreadable = false;
};

ReadOutcome outcomeOf(const Result<QByteArray>& read)
{
    if (read.ok())
        return {read.value()};
    // A missing or timed-out type gives an outcome with no flag set, so capture passes over it and
    // goes on with the next type.
    switch (read.error().code) {
    case PasteboardError::noData:
    case PasteboardError::timedOut:
        return {};
    case PasteboardError::tooLarge:
        return {std::nullopt, true};
    default:
        // The clipboard changed or went away, or the caller gave up: what was read so far
        // would mix two offers, or is not wanted.
        return {std::nullopt, false, true};
    }
}

// The most telling types first, so that a budget running out leaves out what matters
// least; the source's order within each kind.
QStringList inReadingOrder(QStringList utis)
{
    // Relies on the declared order of Kind, where a lower value is more telling. The sort must be
    // stable to keep the source's order among equal kinds.
    std::stable_sort(utis.begin(), utis.end(), [](const QString& a, const QString& b) {
        return PasteboardTypes::kind(a) < PasteboardTypes::kind(b);
    });
    return utis;
}

// Whether leaving out the types over their limits changes what the card would be: they
// include a kind more telling than all that was read, or nothing was read at all.
std::optional<ReadError> overLimitFailure(const QStringList& overLimit, const QStringList& read)
{
    if (overLimit.isEmpty())
        return std::nullopt;
    // Equal kinds do not fail: when one image type is over its limit and another image type was
    // read, the item is still an image and stands.
    const Kind missed = PasteboardTypes::primaryKind(overLimit);
    if (!read.isEmpty() && PasteboardTypes::primaryKind(read) <= missed)
        return std::nullopt;
    return missed == Kind::image ? ReadError::imageTooLarge : ReadError::contentTooLarge;
}

bool offersUrl(const QStringList& utis)
{
    return std::any_of(utis.cbegin(), utis.cend(), [](const QString& uti) {
        const Kind kind = PasteboardTypes::kind(uti);
        return kind == Kind::fileURL || kind == Kind::url;
    });
}

} // namespace

CapturedPasteboardItem::CapturedPasteboardItem(QList<ClipRepresentation> list,
                                               std::optional<QUrl> sourceURL)
    : representations(std::move(list))
{
    // A file URL found in the bytes wins over a source URL that is not a local file. Otherwise the
    // source URL wins, and the bytes are only the fallback.
    const auto represented = representedURL(representations);
    if (represented && represented->isLocalFile() && (!sourceURL || !sourceURL->isLocalFile()))
        url = represented;
    else
        url = sourceURL ? sourceURL : represented;

    // The colour fields are filled only when colour is the item's primary kind, so a colour
    // archive beside more telling content leaves them as they were.
    if (PasteboardTypes::primaryKind(representationUTIs()) != Kind::color)
        return;
    const auto archive = std::find_if(
        representations.cbegin(), representations.cend(),
        [](const ClipRepresentation& r) { return r.mime == PasteboardTypes::colorArchive; });
    if (archive == representations.cend())
        return;
    // Archives of the other platform do not decode here; the record keeps their bytes.
    const auto color = ColorArchive::decode(archive->data);
    if (!color)
        return;
    colorHex = ColorFloat::hexCode(*color);
    colorFloat = ColorFloat::jsonData(*color);
}

QStringList CapturedPasteboardItem::representationUTIs() const
{
    QStringList utis;
    for (const ClipRepresentation& representation : representations)
        utis.append(representation.uti);
    return utis;
}

std::optional<QUrl> CapturedPasteboardItem::fileURL() const
{
    if (!url || !url->isLocalFile())
        return std::nullopt;
    const QStringList offered = representationUTIs() + skippedUTIs;
    const bool fileTyped = std::any_of(offered.cbegin(), offered.cend(), [](const QString& uti) {
        return PasteboardTypes::kind(uti) == Kind::fileURL;
    });
    if (fileTyped || PasteboardTypes::isFileURL(*url))
        return url;
    return std::nullopt;
}

QStringList CapturedPasteboardItem::preferredTypes(const QStringList& utis)
{
    // TIFF is dropped only beside one of the preferred formats; offered without them, it is kept.
    if (std::none_of(utis.cbegin(), utis.cend(), isPreferredImage))
        return utis;
    QStringList kept = utis;
    kept.removeAll(PasteboardTypes::tiff);
    return kept;
}

QStringList CapturedPasteboardItem::skippedTypes(const QStringList& utis)
{
    // Items led by a colour, an image or rich text skip nothing. For the others, document types of
    // no more specific kind are noted by name and their bytes are never requested.
    const Kind itemKind = PasteboardTypes::primaryKind(utis);
    if (itemKind == Kind::color || itemKind == Kind::image || itemKind == Kind::richText)
        return {};
    QStringList skipped;
    for (const QString& uti : utis) {
        if (PasteboardTypes::kind(uti) == Kind::other && PasteboardTypes::isDocumentType(uti))
            skipped.append(uti);
    }
    return skipped;
}

CapturedPasteboardItem::Partition CapturedPasteboardItem::partitionTypes(const QStringList& utis)
{
    Partition partition;
    // Skipping works on the already reduced list, so a TIFF dropped beside a PNG lands in neither
    // part.
    const QStringList preferred = preferredTypes(utis);
    partition.skipped = skippedTypes(preferred);
    for (const QString& uti : preferred) {
        if (!partition.skipped.contains(uti))
            partition.toRead.append(uti);
    }
    return partition;
}

QStringList CapturedPasteboardItem::readingOrder(const QStringList& utis)
{
    return inReadingOrder(partitionTypes(utis).toRead);
}

std::optional<QUrl>
CapturedPasteboardItem::representedURL(const QList<ClipRepresentation>& representations)
{
    // The file URL type is tried first, and a missing, blank or malformed value falls through to
    // the plain URL type.
    for (const QString& uti : {TypeId::fileUrl, TypeId::url}) {
        const auto bytes = dataForUti(representations, uti);
        if (!bytes)
            continue;
        const QString text = withoutSurroundingWhitespace(QString::fromUtf8(*bytes)).toString();
        if (text.isEmpty())
            continue;
        const QUrl candidate(text, QUrl::StrictMode);
        // The scheme check is needed because text such as notes/today parses as a valid relative
        // URL.
        if (candidate.isValid() && !candidate.scheme().isEmpty())
            return candidate;
    }
    return std::nullopt;
}

QCoro::Task<Result<QList<CapturedPasteboardItem>, ReadError>>
CapturedPasteboardItem::capture(Source source, CancellationToken cancel)
{
    QList<CapturedPasteboardItem> records;
    // No items is a success with an empty list, not the unreadable error given at the end when
    // nothing arrives.
    if (source.count < 1)
        co_return records;
    // Items past maxItems are left out without an error.
    const int count = std::min(source.count, maxItems);
    bool dataArrived = false;
    bool typeSkipped = false;
    qint64 captureLeft = captureReadBudget;

    for (int i = 0; i < count; ++i) {
        const QStringList offered = source.types(i);
        const Partition partition = partitionTypes(offered);
        QHash<QString, QByteArray> arrived;
        QStringList overLimit;
        qint64 itemLeft = itemReadBudget;
        for (const QString& uti : inReadingOrder(partition.toRead)) {
            if (cancel.isCancelled())
                co_return ReadError::clipboardUnreadable;
            // The item budget starts afresh for each item, while the capture budget runs across
            // all of them.
            const qint64 limit = std::min({Pasteboard::representationLimit, itemLeft, captureLeft});
            if (limit <= 0) {
                // The budget is spent: the rest is not even asked for.
                overLimit.append(uti);
                continue;
            }
            auto pending = source.data(i, uti, limit);
            const Result<QByteArray> answer = co_await std::move(pending);
            const ReadOutcome outcome = outcomeOf(answer);
            // The token is checked again because it can fire while the read is suspended, even if
            // the answer itself is good.
            if (outcome.unreadable || cancel.isCancelled())
                co_return ReadError::clipboardUnreadable;
            // With 3 MB left for the item and 10 MB for the capture, a type over 3 MB sets the
            // item budget to zero, and the next item still has 10 MB. A type over the full
            // representation limit leaves both budgets alone.
            if (outcome.overLimit) {
                overLimit.append(uti);
                // What is left of a budget was too little for this type: the budget
                // counts as spent, and the rest of the types are not asked for.
                if (limit < Pasteboard::representationLimit)
                    (itemLeft <= captureLeft ? itemLeft : captureLeft) = 0;
            }
            if (!outcome.bytes)
                continue;
            // Zero bytes also count as an arrival, though they are not stored, so a clipboard of
            // empty values gives an empty list rather than an error.
            dataArrived = true;
            itemLeft -= outcome.bytes->size();
            captureLeft -= outcome.bytes->size();
            if (!outcome.bytes->isEmpty())
                arrived.insert(uti, *outcome.bytes);
        }
        QList<ClipRepresentation> read;
        // Walks the types as offered, not as read, so the representations keep the source's order.
        for (const QString& uti : partition.toRead) {
            const auto bytes = arrived.constFind(uti);
            if (bytes == arrived.constEnd())
                continue;
            const QString mime = PasteboardTypes::mimeType(uti);
            read.append(
                ClipRepresentation{mime, uti, *bytes, PasteboardTypes::isPlatformOnly(mime)});
        }
        QStringList readUTIs;
        for (const ClipRepresentation& representation : read)
            readUTIs.append(representation.uti);
        // Skipped types count as read here, so an oversized type no more telling than a skipped
        // document does not fail the capture.
        if (const auto failure = overLimitFailure(overLimit, readUTIs + partition.skipped))
            co_return *failure;
        if (!partition.skipped.isEmpty())
            typeSkipped = true;
        // An item that gave nothing adds no record, so positions in the result can differ from
        // those on the pasteboard.
        if (read.isEmpty() && partition.skipped.isEmpty())
            continue;

        CapturedPasteboardItem record;
        if (!read.isEmpty()) {
            std::optional<QUrl> sourceURL;
            // The source is asked for a URL only when the item offers a URL type and the callback
            // is set.
            if (offersUrl(offered) && source.url)
                sourceURL = source.url(i);
            record = CapturedPasteboardItem(std::move(read), sourceURL);
        }
        // Must follow the assignment above, which replaces the whole record. When nothing was
        // read, this list is all the record holds.
        record.skippedUTIs = partition.skipped;
        records.append(std::move(record));
    }
    if (!dataArrived && !typeSkipped)
        co_return ReadError::clipboardUnreadable;
    co_return records;
}

QCoro::Task<Result<QList<CapturedPasteboardItem>, ReadError>>
CapturedPasteboardItem::readGeneralPasteboard(Pasteboard& pasteboard, CancellationToken cancel)
{
    auto listing = pasteboard.itemTypes(cancel);
    const Result<QList<QStringList>> types = co_await std::move(listing);
    if (!types)
        co_return ReadError::clipboardUnreadable;

    Source source;
    source.count = int(types->size());
    // The callback keeps its own copy of the listing, and value gives an empty list for an index
    // out of range.
    source.types = [types = types.value()](int item) { return types.value(item); };
    // Holds the pasteboard by reference, so it must outlive the capture. The same token goes to
    // each read and to the loop in capture.
    source.data = [&pasteboard, cancel](int item, const QString& uti, qint64 limit) {
        return pasteboard.data(item, uti, limit, cancel);
    };
    auto capturing = capture(std::move(source), cancel);
    Result<QList<CapturedPasteboardItem>, ReadError> records = co_await std::move(capturing);
    co_return records;
}

} // namespace pinora
