#include "CapturedPasteboardItem.h"

#include "ColorArchive.h"
#include "ColorFloat.h"
#include "Pasteboard.h"
#include "PasteboardTypes.h"
#include "TextHelpers.h"
#include "UniformType.h"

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

// How one read went: bytes (possibly none), nothing offered, or a reason to stop.
struct ReadOutcome {
    std::optional<QByteArray> bytes;
    std::optional<ReadError> failure;
};

ReadOutcome outcomeOf(const Result<QByteArray>& read, const QString& uti)
{
    if (read.ok())
        return {read.value(), std::nullopt};
    switch (read.error().code) {
    case PasteboardError::noData:
    case PasteboardError::timedOut:
        return {};
    case PasteboardError::tooLarge:
        return {std::nullopt, PasteboardTypes::kind(uti) == Kind::image
                                  ? ReadError::imageTooLarge
                                  : ReadError::contentTooLarge};
    default:
        // The clipboard changed or went away: what was read so far would mix two offers.
        return {std::nullopt, ReadError::clipboardUnreadable};
    }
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
    const auto represented = representedURL(representations);
    if (represented && represented->isLocalFile() && (!sourceURL || !sourceURL->isLocalFile()))
        url = represented;
    else
        url = sourceURL ? sourceURL : represented;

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
    if (std::none_of(utis.cbegin(), utis.cend(), isPreferredImage))
        return utis;
    QStringList kept = utis;
    kept.removeAll(PasteboardTypes::tiff);
    return kept;
}

QStringList CapturedPasteboardItem::skippedTypes(const QStringList& utis)
{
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
    const QStringList preferred = preferredTypes(utis);
    partition.skipped = skippedTypes(preferred);
    for (const QString& uti : preferred) {
        if (!partition.skipped.contains(uti))
            partition.toRead.append(uti);
    }
    return partition;
}

std::optional<QUrl>
CapturedPasteboardItem::representedURL(const QList<ClipRepresentation>& representations)
{
    for (const QString& uti : {TypeId::fileUrl, TypeId::url}) {
        const auto bytes = dataForUti(representations, uti);
        if (!bytes)
            continue;
        const QString text = withoutSurroundingWhitespace(QString::fromUtf8(*bytes)).toString();
        if (text.isEmpty())
            continue;
        const QUrl candidate(text, QUrl::StrictMode);
        if (candidate.isValid() && !candidate.scheme().isEmpty())
            return candidate;
    }
    return std::nullopt;
}

QCoro::Task<Result<QList<CapturedPasteboardItem>, ReadError>>
CapturedPasteboardItem::capture(Source source)
{
    QList<CapturedPasteboardItem> records;
    if (source.count < 1)
        co_return records;
    const int count = std::min(source.count, maxItems);
    bool dataArrived = false;
    bool typeSkipped = false;

    for (int i = 0; i < count; ++i) {
        const QStringList offered = source.types(i);
        const Partition partition = partitionTypes(offered);
        QList<ClipRepresentation> read;
        for (const QString& uti : partition.toRead) {
            auto pending = source.data(i, uti);
            const Result<QByteArray> answer = co_await std::move(pending);
            const ReadOutcome outcome = outcomeOf(answer, uti);
            if (outcome.failure)
                co_return *outcome.failure;
            if (!outcome.bytes)
                continue;
            dataArrived = true;
            if (outcome.bytes->isEmpty())
                continue;
            const QString mime = PasteboardTypes::mimeType(uti);
            read.append(ClipRepresentation{mime, uti, *outcome.bytes,
                                           PasteboardTypes::isPlatformOnly(mime)});
        }
        if (!partition.skipped.isEmpty())
            typeSkipped = true;
        if (read.isEmpty() && partition.skipped.isEmpty())
            continue;

        CapturedPasteboardItem record;
        if (!read.isEmpty()) {
            std::optional<QUrl> sourceURL;
            if (offersUrl(offered) && source.url)
                sourceURL = source.url(i);
            record = CapturedPasteboardItem(std::move(read), sourceURL);
        }
        record.skippedUTIs = partition.skipped;
        records.append(std::move(record));
    }
    if (!dataArrived && !typeSkipped)
        co_return ReadError::clipboardUnreadable;
    co_return records;
}

QCoro::Task<Result<QList<CapturedPasteboardItem>, ReadError>>
CapturedPasteboardItem::readGeneralPasteboard(Pasteboard& pasteboard)
{
    auto listing = pasteboard.itemTypes();
    const Result<QList<QStringList>> types = co_await std::move(listing);
    if (!types)
        co_return ReadError::clipboardUnreadable;

    Source source;
    source.count = int(types->size());
    source.types = [types = types.value()](int item) { return types.value(item); };
    source.data = [&pasteboard](int item, const QString& uti) {
        return pasteboard.data(item, uti, Pasteboard::representationLimit);
    };
    auto capturing = capture(std::move(source));
    Result<QList<CapturedPasteboardItem>, ReadError> records = co_await std::move(capturing);
    co_return records;
}

} // namespace pinora
