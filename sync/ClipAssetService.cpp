/*
 * Serves a card's image bytes and thumbnails, looking nearest first and going to the network last,
 * and fills in deferred text. File reads, decoding and writes run on the pool; the card, the
 * service and the context may go away meanwhile, so the coroutines check what they still need
 * after a suspension. Downloads and thumbnails made from a stored original are written first and
 * then pass through keepIfStillWanted, which removes the files if the card is gone or the sign-out
 * generation has changed. That generation is also part of the memory cache's keys.
 */
#include "ClipAssetService.h"

#include "ClipCard.h"
#include "DeferredText.h"
#include "Folder.h"
#include "ImageUtils.h"
#include "LeaseWait.h"
#include "ModelContext.h"
#include "SignOutAwareAuth.h"
#include "SignOutCoordinator.h"
#include "StoreWrite.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace pinora {

namespace {

bool isLive(const ClipCard& card)
{
    return card.isAttached();
}

// Whether the context holds a card with this id that is not soft-deleted; a failing
// count counts as none.
bool hasLiveCard(ModelContext& context, const QUuid& clipID)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id == clipID && CardKey::deletedAt.isNull();
    const auto count = context.fetchCount(descriptor);
    return count && *count > 0;
}

QCoro::Task<std::optional<QByteArray>> readFile(ImageStore store, QUuid clipID, BlobKind kind)
{
    auto reading = QtConcurrent::run([store, clipID, kind] { return store.data(clipID, kind); });
    auto bytes = co_await reading;
    co_return bytes;
}

QCoro::Task<void> deleteFiles(ImageStore store, QUuid clipID)
{
    auto deleting = QtConcurrent::run([store, clipID] { store.deleteFiles(clipID); });
    co_await deleting;
}

// Writes downloaded bytes as the card's original and its thumbnail. An image card whose
// bytes do not decode keeps no file: the server sent something that is not its image.
bool storeDownloadedFiles(const ImageStore& store, const QByteArray& bytes, const QUuid& clipID,
                          ClipType type)
{
    // Decoded before anything is written, so an undecodable image leaves no file behind. For other
    // types a missing thumbnail is fine and the original is stored alone.
    const auto thumbnail =
        ImageUtils::jpegThumbnail(bytes, ClipAssetService::thumbnailMaxPixelSize);
    if (type == ClipType::image && !thumbnail)
        return false;
    (void)store.store(bytes, clipID, BlobKind::original);
    if (thumbnail)
        (void)store.store(*thumbnail, clipID, BlobKind::thumbnail);
    return true;
}

} // namespace

ClipAssetService::ClipAssetService(std::shared_ptr<const ClipAssetDownloading> client,
                                   ImageStore store, bool enabled, QObject* parent)
    : QObject(parent), m_client(std::move(client)), m_files(std::move(store)), m_enabled(enabled),
      m_memoryCache(memoryCacheBytes)
{
}

std::unique_ptr<ClipAssetService> ClipAssetService::live(std::shared_ptr<AuthProviding> auth,
                                                         bool enabled)
{
    auto guarded = std::make_shared<SignOutAwareAuth>(std::move(auth), std::nullopt);
    auto client = std::make_shared<APIClientTransport>(liveAPIClient(std::move(guarded)));
    return std::make_unique<ClipAssetService>(std::move(client), ImageStore::shared(), enabled);
}

QString ClipAssetService::cacheKey(quint64 generation, const QUuid& clipID)
{
    // For generation 3 the key is "3-" followed by the id in upper case without braces. Once the
    // generation changes, lookups no longer match older entries, without any need to clear them.
    return QString::number(generation) + QLatin1Char('-') +
           clipID.toString(QUuid::WithoutBraces).toUpper();
}

void ClipAssetService::cacheThumbnail(const QByteArray& bytes, quint64 generation,
                                      const QUuid& clipID)
{
    // The cache owns the copied array and counts its size in bytes against memoryCacheBytes, so
    // inserting may evict other entries.
    m_memoryCache.insert(cacheKey(generation, clipID), new QByteArray(bytes), bytes.size());
}

QCoro::Task<std::shared_ptr<ClipCard>>
ClipAssetService::createImageCard(QByteArray bytes, ClipType type, QString mimeType,
                                  std::shared_ptr<Folder> folder)
{
    return m_files.createImageCard(std::move(bytes), type, std::move(mimeType), std::move(folder));
}

QCoro::Task<void> ClipAssetService::discardStoredImage(QUuid clipID)
{
    // Dropped from memory before the files go, so cachedThumbnailData stops answering for this
    // card at once.
    m_memoryCache.remove(cacheKey(SignOutCoordinator::resetGeneration(), clipID));
    return m_files.discardStoredImage(clipID);
}

std::optional<QByteArray> ClipAssetService::cachedThumbnailData(const ClipCard& card) const
{
    if (const QByteArray* bytes =
            m_memoryCache.object(cacheKey(SignOutCoordinator::resetGeneration(), card.id())))
        return *bytes;
    return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>>
ClipAssetService::thumbnailData(std::shared_ptr<ClipCard> card)
{
    if (!isLive(*card))
        co_return std::nullopt;
    if (auto cached = cachedThumbnailData(*card))
        co_return cached;
    QPointer<ClipAssetService> self = this;
    const ImageStore store = m_files.store();
    const QUuid clipID = card->id();
    // Taken before the first suspension, so bytes read before a reset are cached under the old
    // generation's key, where later lookups do not find them.
    const quint64 generation = SignOutCoordinator::resetGeneration();

    auto reading = readFile(store, clipID, BlobKind::thumbnail);
    auto thumbnail = co_await reading;
    // A thumbnail file is enough on its own: it is returned even if the service or the card went
    // away during the read.
    if (thumbnail) {
        if (self)
            self->cacheThumbnail(*thumbnail, generation, clipID);
        co_return thumbnail;
    }
    if (!self || !isLive(*card))
        co_return std::nullopt;
    QPointer<ModelContext> context = card->modelContext();

    if (store.exists(clipID, BlobKind::original)) {
        auto making = makeThumbnail(store, clipID, context, generation);
        thumbnail = co_await making;
    } else {
        auto downloading = downloadOriginal(self, card->blobID(), clipID, card->type(), context);
        const auto original = co_await downloading;
        if (!original)
            co_return std::nullopt;
        // The download returns the original but has also written the thumbnail, and that file is
        // read back here. A card that is not an image may have none, which returns nothing and
        // caches nothing.
        auto rereading = readFile(store, clipID, BlobKind::thumbnail);
        thumbnail = co_await rereading;
    }
    if (thumbnail && self)
        self->cacheThumbnail(*thumbnail, generation, clipID);
    co_return thumbnail;
}

QCoro::Task<std::optional<QByteArray>> ClipAssetService::imageData(std::shared_ptr<ClipCard> card)
{
    if (!isLive(*card))
        co_return std::nullopt;
    QPointer<ClipAssetService> self = this;
    // Originals are not put in the memory cache, so a repeated call reads the file again.
    auto reading = readFile(m_files.store(), card->id(), BlobKind::original);
    auto original = co_await reading;
    if (original)
        co_return original;
    if (!self || !isLive(*card))
        co_return std::nullopt;
    auto downloading =
        downloadOriginal(self, card->blobID(), card->id(), card->type(), card->modelContext());
    original = co_await downloading;
    co_return original;
}

QCoro::Task<std::optional<QByteArray>>
ClipAssetService::downloadOriginal(QPointer<ClipAssetService> self, std::optional<QString> blobID,
                                   QUuid clipID, ClipType type, QPointer<ModelContext> context)
{
    if (!self || !self->m_enabled || !blobID)
        co_return std::nullopt;
    // From here the frame holds its own client and store, so the fetch and the writing can finish
    // after the service is gone.
    const quint64 generation = SignOutCoordinator::resetGeneration();
    const std::shared_ptr<const ClipAssetDownloading> client = self->m_client;
    const ImageStore store = self->m_files.store();

    auto fetching = client->fetchBlob(*blobID, {});
    auto bytes = co_await fetching;
    // If the generation was 4 when the fetch began and is 5 now, the bytes belong to the state
    // before a reset and are dropped before any file is written.
    if (!bytes || !context || SignOutCoordinator::resetGeneration() != generation)
        co_return std::nullopt;
    if (!hasLiveCard(*context, clipID))
        co_return std::nullopt;

    auto writing = QtConcurrent::run([store, bytes = *bytes, clipID, type] {
        return storeDownloadedFiles(store, bytes, clipID, type);
    });
    const bool stored = co_await writing;
    if (!stored)
        co_return std::nullopt;
    // The card was live before the write, but the GUI thread went on during it, so the question is
    // asked again now that files exist.
    auto keeping = keepIfStillWanted(std::move(*bytes), store, clipID, context, generation);
    auto kept = co_await keeping;
    co_return kept;
}

QCoro::Task<std::optional<QByteArray>>
ClipAssetService::makeThumbnail(ImageStore store, QUuid clipID, QPointer<ModelContext> context,
                                quint64 generation)
{
    if (!context)
        co_return std::nullopt;
    auto making = QtConcurrent::run([store, clipID]() -> std::optional<QByteArray> {
        const auto original = store.data(clipID, BlobKind::original);
        if (!original)
            return std::nullopt;
        auto thumbnail = ImageUtils::jpegThumbnail(*original, thumbnailMaxPixelSize);
        // Written before the card has been checked again; keepIfStillWanted deletes it if it is no
        // longer wanted.
        if (thumbnail)
            (void)store.store(*thumbnail, clipID, BlobKind::thumbnail);
        return thumbnail;
    });
    auto thumbnail = co_await making;
    if (!thumbnail)
        co_return std::nullopt;
    auto keeping = keepIfStillWanted(std::move(*thumbnail), store, clipID, context, generation);
    auto kept = co_await keeping;
    co_return kept;
}

QCoro::Task<std::optional<QByteArray>>
ClipAssetService::keepIfStillWanted(QByteArray bytes, ImageStore store, QUuid clipID,
                                    QPointer<ModelContext> context, quint64 generation)
{
    // With no context left nobody can tell; the files stay for the orphan clean-up.
    if (!context)
        co_return std::nullopt;
    // In line for "write" while the GUI thread goes on: another process may hold it for a
    // second.
    const ModelConfiguration configuration = context->configuration();
    auto waiting = takeWriteLease(configuration, {});
    Result<StoreLease> lease = co_await waiting;
    if (!context)
        co_return std::nullopt;
    // No lease means no check and no deletion: the bytes are returned and the files stay.
    if (!lease)
        co_return bytes;
    // Generation and card are looked at while the lease is held, so another process that writes
    // under the same lease cannot change the card during the check.
    const bool wanted = StoreWrite::withLease(configuration, std::move(*lease), [&] {
        return SignOutCoordinator::resetGeneration() == generation && hasLiveCard(*context, clipID);
    });
    if (wanted)
        co_return bytes;
    auto deleting = deleteFiles(store, clipID);
    co_await deleting;
    co_return std::nullopt;
}

QCoro::Task<bool> ClipAssetService::downloadContentIfNeeded(std::shared_ptr<ClipCard> card)
{
    if (!isLive(*card))
        co_return false;
    // Content already present counts as success even with the service disabled, since nothing has
    // to be fetched.
    if (!card->isAwaitingContent())
        co_return true;
    if (!m_enabled)
        co_return false;
    QPointer<ModelContext> context = card->modelContext();
    if (!context)
        co_return false;
    const std::shared_ptr<const ClipAssetDownloading> client = m_client;
    // Captures the client rather than this, so a fetch does not depend on the service staying
    // alive.
    auto fetch = [client](QString blobID, CancellationToken cancel) {
        return client->fetchBlob(std::move(blobID), std::move(cancel));
    };
    auto save = [](ModelContext& written) { return written.save(); };
    auto filling = DeferredText::fill(std::move(card), *context, save, fetch);
    const DeferredText::FillResult result = co_await filling;
    // Only a completed fill reports true; the other outcomes of the fill all read as false here.
    co_return result == DeferredText::FillResult::filled();
}

} // namespace pinora
