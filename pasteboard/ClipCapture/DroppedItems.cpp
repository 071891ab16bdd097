/*
 * Turns dropped providers into the same records a pasteboard read gives. Each provider is loaded
 * to the end before the next one starts, as a file if it hands one over and as data otherwise. The
 * loaded results are then served from memory to CapturedPasteboardItem::capture, and the contents
 * of temporary files are attached to the finished records by URL.
 */
#include "DroppedItems.h"

#include "BackgroundWork.h"
#include "ImageUtils.h"
#include "Pasteboard.h"
#include "UniformType.h"

#include <QHash>

namespace pinora::DroppedItems {
namespace {

// What one provider gave: the types it offered, the data that loaded, and the file it
// stands for.
struct Loaded {
    QStringList types;
    QHash<QString, QByteArray> data;
    std::optional<QUrl> url;
};

// Wraps a ready answer in the task type that Source::data must return. The answer is taken by
// value, so the coroutine owns it and refers to nothing in the calling lambda.
QCoro::Task<Result<QByteArray>> answered(Result<QByteArray> answer)
{
    co_return answer;
}

QCoro::Task<Loaded> loadData(DropItemProvider& provider)
{
    Loaded loaded;
    loaded.types = provider.registeredTypes();
    // Only the types to read are loaded, but `types` keeps the whole offer, so capture can still
    // see what was passed over.
    const auto partition = CapturedPasteboardItem::partitionTypes(loaded.types);
    for (const QString& uti : partition.toRead) {
        auto load = provider.loadData(uti);
        std::optional<QByteArray> bytes = co_await std::move(load);
        // For a type registered twice the last load decides, and a failed one also removes the
        // bytes of an earlier success.
        if (bytes)
            loaded.data.insert(uti, *bytes);
        else
            loaded.data.remove(uti);
    }
    co_return loaded;
}

// The three callbacks hold a reference to `loaded`, so the list must stay alive and unchanged
// until capture has finished.
CapturedPasteboardItem::Source sourceOver(const QList<Loaded>& loaded)
{
    CapturedPasteboardItem::Source source;
    source.count = int(loaded.size());
    source.types = [&loaded](int item) { return loaded.at(item).types; };
    source.data = [&loaded](int item, const QString& uti, qint64 limit) {
        const auto& data = loaded.at(item).data;
        const auto found = data.constFind(uti);
        if (found == data.constEnd())
            return answered(PasteboardError::make(PasteboardError::noData, uti));
        // Data of exactly `limit` bytes is still handed over. The separate error lets capture tell
        // an oversized type from one that failed to load.
        if (found->size() > limit)
            return answered(PasteboardError::make(PasteboardError::tooLarge, uti));
        return answered(*found);
    };
    source.url = [&loaded](int item) { return loaded.at(item).url; };
    return source;
}

} // namespace

QCoro::Task<std::optional<DroppedFile>> droppedFile(DropItemProvider& provider)
{
    const QStringList types = provider.inPlaceFileTypes();
    if (types.isEmpty())
        co_return std::nullopt;
    auto load = provider.loadInPlaceFile(types.first());
    const std::optional<DropItemProvider::File> file = co_await std::move(load);
    if (!file || file->url.isEmpty())
        co_return std::nullopt;
    if (file->openedInPlace)
        co_return DroppedFile{file->url, std::nullopt};
    // The copy may vanish once handed over, so its bytes are read before the next provider is
    // touched.
    const QUrl url = file->url;
    auto reading = ClipboardCapture::inBackground(
        [url] { return SharedFile::readBounded(url, ImageUtils::maxImageBytes); });
    FileRead contents = co_await std::move(reading);
    co_return DroppedFile{url, std::move(contents)};
}

QCoro::Task<Result<QList<CapturedPasteboardItem>, ClipboardCapture::ReadError>>
readProviders(DropItemProviders providers)
{
    QList<Loaded> loaded;
    // A later read of the same temporary file replaces the earlier one.
    QHash<QUrl, FileRead> fileReads;
    const qsizetype count = std::min<qsizetype>(providers.size(), CapturedPasteboardItem::maxItems);
    for (qsizetype i = 0; i < count; ++i) {
        DropItemProvider& provider = *providers.at(i);
        auto fileStep = droppedFile(provider);
        std::optional<DroppedFile> file = co_await std::move(fileStep);
        if (file) {
            const QByteArray text = file->url.toString(QUrl::FullyEncoded).toUtf8();
            // A file is presented as an item offering one type, its encoded URL, so capture
            // handles it like a file copied to the pasteboard.
            loaded.append(Loaded{{TypeId::fileUrl}, {{TypeId::fileUrl, text}}, file->url});
            if (file->contents)
                fileReads.insert(file->url, *file->contents);
            continue;
        }
        auto dataStep = loadData(provider);
        Loaded data = co_await std::move(dataStep);
        loaded.append(std::move(data));
    }

    auto capturing = CapturedPasteboardItem::capture(sourceOver(loaded));
    Result<QList<CapturedPasteboardItem>, ClipboardCapture::ReadError> records =
        co_await std::move(capturing);
    if (!records)
        co_return records;
    for (CapturedPasteboardItem& record : records.value()) {
        if (!record.url)
            continue;
        // Matching by URL rather than position means that records need not line up with providers.
        const auto read = fileReads.constFind(*record.url);
        if (read != fileReads.constEnd())
            record.fileContents = *read;
    }
    co_return records;
}

} // namespace pinora::DroppedItems

namespace pinora::ClipboardCapture {

QCoro::Task<Result<Snapshot, ReadError>> readDrop(DropItemProviders providers)
{
    auto reading = DroppedItems::readProviders(std::move(providers));
    Result<QList<CapturedPasteboardItem>, ReadError> items = co_await std::move(reading);
    if (!items)
        co_return items.error();
    co_return Snapshot{std::move(items.value())};
}

} // namespace pinora::ClipboardCapture
