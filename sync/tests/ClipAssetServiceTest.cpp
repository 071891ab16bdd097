/*
 * Exercises ClipAssetService: creating cards with their files, finding thumbnails, originals and
 * text bodies, and refusing results that arrive broken or too late. The tests check the returned
 * value, the files on disk and the requests the backend saw, since a wrong path can show in just
 * one of them. A task starts running when the service method is called, so several tests keep it
 * unawaited, change the store or the account meanwhile, and await it afterwards.
 */
#include "ClipAssetService.h"

#include "AwaitTask.h"
#include "BlobURL.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Finished.h"
#include "Folder.h"
#include "HttpTypes.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "RemoteContentFixture.h"
#include "SignOutCoordinator.h"
#include "StoreLease.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "support/EventWaits.h"
#include "support/MemoryStore.h"

using namespace pinora;
using namespace pinora::testing;

namespace {

// The service over the remote-content library.
class AssetService : public RemoteContentFixture {
protected:
    void SetUp() override
    {
        // The base goes first, so that the service is built on a finished fixture.
        RemoteContentFixture::SetUp();
        // The last argument enables the service; ADisabledServiceNeverAsksTheBackend passes false.
        service.emplace(transport, images, true);
    }

    bool hasFile(const std::shared_ptr<ClipCard>& card, BlobKind kind) const
    {
        return images.exists(card->id(), kind);
    }
    // Counts requests to the download path alone, which tells an answer from the cache or a file
    // apart from a new download.
    int downloads() const { return backend.requests(QStringLiteral("/download/")).size(); }

    std::optional<ClipAssetService> service;
};

} // namespace

// Three files are expected at the end: the picture's original and thumbnail, and the PDF's
// original. The two refused cards must add none, even if their bytes were written before the
// refusal.
TEST_F(AssetService, ANewImageCardHasItsFilesOrNothingIsLeft)
{
    ASSERT_TRUE(store.save());
    auto image = await(
        service->createImageCard(pngBytes(), ClipType::image, QStringLiteral("image/png"), folder));
    ASSERT_TRUE(image);
    // The card comes back outside any context: its files are written, but inserting it is left to
    // the caller.
    EXPECT_FALSE(image->isAttached());
    EXPECT_EQ(image->folderID(), folder->id());
    EXPECT_EQ(image->canonicalMime(), QStringLiteral("image/png"));
    EXPECT_EQ(image->byteSize(), pngBytes().size());
    EXPECT_EQ(images.data(image->id(), BlobKind::original), pngBytes());
    EXPECT_TRUE(hasFile(image, BlobKind::thumbnail));

    // Bytes of a card that isn't an image are stored as they are, with no attempt at a thumbnail.
    auto file = await(service->createImageCard("%PDF-1.4 not an image", ClipType::other,
                                               QStringLiteral("application/pdf"), folder));
    ASSERT_TRUE(file);
    EXPECT_TRUE(hasFile(file, BlobKind::original));
    EXPECT_FALSE(hasFile(file, BlobKind::thumbnail));

    // A card declared as an image must decode, otherwise there is no card at all.
    auto undecodable = await(service->createImageCard("not a picture", ClipType::image,
                                                      QStringLiteral("image/png"), folder));
    EXPECT_FALSE(undecodable);

    auto gone = Folder::make(QStringLiteral("Gone"), 1);
    context->insert(gone);
    // The caller still holds the folder object, but it has left the store, so a card can't go into
    // it.
    context->remove(gone);
    auto intoGone = await(
        service->createImageCard(pngBytes(), ClipType::image, QStringLiteral("image/png"), gone));
    EXPECT_FALSE(intoGone);
    // Only the two kept cards left files behind.
    EXPECT_EQ(images.storedFiles().size(), 3);

    // Works from the id alone, because the card was never inserted and can't be looked up.
    await(finished(service->discardStoredImage(image->id())));
    EXPECT_FALSE(hasFile(image, BlobKind::original));
    EXPECT_FALSE(hasFile(image, BlobKind::thumbnail));
}

TEST_F(AssetService, ThumbnailsComeFromTheCacheTheFileTheOriginalThenTheBackend)
{
    auto withThumbnail = card(ClipType::image);
    // These bytes aren't a picture, so getting them back proves that a stored thumbnail is served
    // as it is and not made anew.
    ASSERT_TRUE(images.store("thumb bytes", withThumbnail->id(), BlobKind::thumbnail));
    // This call looks in memory only: the file exists, but nothing has loaded it yet.
    EXPECT_FALSE(service->cachedThumbnailData(*withThumbnail));
    EXPECT_EQ(await(service->thumbnailData(withThumbnail)), QByteArray("thumb bytes"));
    // With the files gone, the next two answers can only come from memory.
    images.deleteFiles(withThumbnail->id());
    EXPECT_EQ(service->cachedThumbnailData(*withThumbnail), QByteArray("thumb bytes"));
    EXPECT_EQ(await(service->thumbnailData(withThumbnail)), QByteArray("thumb bytes"));

    auto withOriginal = card(ClipType::image);
    // Only the original exists, so the thumbnail has to be made from it and is then written beside
    // it.
    ASSERT_TRUE(images.store(pngBytes(), withOriginal->id(), BlobKind::original));
    const auto made = await(service->thumbnailData(withOriginal));
    ASSERT_TRUE(made);
    EXPECT_EQ(images.data(withOriginal->id(), BlobKind::thumbnail), made);

    // Neither file exists, so the original is downloaded and stored, and the thumbnail is made
    // from it. The second request is served locally, which leaves the download count at 1.
    auto remote = card(ClipType::image, backend.addBlob(pngBytes()));
    const auto fetched = await(service->thumbnailData(remote));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(images.data(remote->id(), BlobKind::original), pngBytes());
    EXPECT_EQ(images.data(remote->id(), BlobKind::thumbnail), fetched);
    EXPECT_EQ(await(service->thumbnailData(remote)), fetched);
    EXPECT_EQ(downloads(), 1);

    // No files and no blob id: there is no source left to try.
    auto nowhere = card(ClipType::image);
    EXPECT_FALSE(await(service->thumbnailData(nowhere)));
    // Its thumbnail was served a moment ago, yet a card that has left the store gets nothing, not
    // even from the cache.
    context->remove(remote);
    EXPECT_FALSE(await(service->thumbnailData(remote)));
}

TEST_F(AssetService, OriginalsAreReadOrDownloadedButNeverCached)
{
    auto local = card(ClipType::other);
    ASSERT_TRUE(images.store("file bytes", local->id(), BlobKind::original));
    EXPECT_EQ(await(service->imageData(local)), QByteArray("file bytes"));

    auto remote = card(ClipType::other, backend.addBlob("remote file"));
    EXPECT_EQ(await(service->imageData(remote)), QByteArray("remote file"));
    EXPECT_EQ(images.data(remote->id(), BlobKind::original), QByteArray("remote file"));
    // Fetching an original must not fill the thumbnail cache, which is the only cache the service
    // exposes.
    EXPECT_FALSE(service->cachedThumbnailData(*remote));
    // The local card was read from its file, so the one download belongs to the remote card.
    EXPECT_EQ(downloads(), 1);

    auto deleted = card(ClipType::other, backend.addBlob("deleted"));
    // The row and the blob both still exist; the deletion mark alone must stop the download.
    deleted->setDeletedAt(then);
    ASSERT_TRUE(store.save());
    EXPECT_FALSE(await(service->imageData(deleted)));
    EXPECT_FALSE(hasFile(deleted, BlobKind::original));
}

TEST_F(AssetService, ADisabledServiceNeverAsksTheBackend)
{
    ClipAssetService disabled{transport, images, false};
    auto image = card(ClipType::image, backend.addBlob(pngBytes()));
    auto text = card(ClipType::text, backend.addBlob("body"));
    // Its content is already there, so even the disabled service can answer true: there is nothing
    // to fetch.
    auto present = card(ClipType::text);
    present->setContent(QStringLiteral("here"));
    EXPECT_FALSE(await(disabled.imageData(image)));
    EXPECT_FALSE(await(disabled.thumbnailData(image)));
    EXPECT_FALSE(await(disabled.downloadContentIfNeeded(text)));
    EXPECT_TRUE(await(disabled.downloadContentIfNeeded(present)));
    // Checks every request and not just downloads, so asking for a blob's URL would fail the test
    // too.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(AssetService, AWaitingTextBodyIsFetchedOnDemand)
{
    auto text = card(ClipType::text, backend.addBlob("the long body"));
    EXPECT_TRUE(await(service->downloadContentIfNeeded(text)));
    EXPECT_EQ(text->content(), QStringLiteral("the long body"));
    // The body was saved along with being set; it isn't left as a pending change for someone else
    // to save.
    EXPECT_FALSE(context->hasChanges());

    auto lost = card(ClipType::text, QStringLiteral("blob-missing"));
    EXPECT_FALSE(await(service->downloadContentIfNeeded(lost)));
    // A failed fetch leaves the card waiting, so a later call can try again.
    EXPECT_TRUE(lost->isAwaitingContent());
    context->remove(lost);
    EXPECT_FALSE(await(service->downloadContentIfNeeded(lost)));
}

TEST_F(AssetService, AHostileBlobServerNeverLeavesAFileOrASuccess)
{
    const QByteArray png = pngBytes();
    // Each case's fault answers every download of its own blob.
    struct Case {
        const char* name;
        std::function<std::optional<Fault>(const QString& path)> fault;
        bool loopbackAllowed = true;
    };
    // The cases fail at different stages: the first arrives whole but doesn't decode, the cut
    // bodies are shorter than announced, and the oversized one is a single byte above the cap. The
    // last has no fault, so only the loopback switch can make it fail.
    const Case cases[] = {
        {"garbage for an image",
         [](const QString& path) {
             return Fault::answer("GET", path, 200, QByteArray(5000, '\x7F'),
                                  "application/octet-stream");
         }},
        {"shorter than its Content-Length",
         [&](const QString& path) { return Fault::cutBody("GET", path, png, png.size() / 2); }},
        {"stops halfway after a slow start",
         [&](const QString& path) {
             return Fault::cutBody("GET", path, png, png.size() - 10, 300);
         }},
        {"connection dropped",
         [](const QString& path) { return Fault::dropConnection("GET", path); }},
        {"past the blob cap",
         [](const QString& path) {
             return Fault::answer("GET", path, 200, QByteArray(http::maxBlobBodyBytes + 1, 'x'),
                                  "application/octet-stream");
         }},
        {"refused",
         [](const QString& path) {
             return Fault::answer("GET", path, 403, "<Error/>", "application/xml");
         }},
        {"plain http without the test switch",
         [](const QString&) { return std::optional<Fault>(); }, false},
    };
    for (const Case& c : cases) {
        // Faults stay injected after their case, so each case gets a new blob whose path the
        // earlier ones don't match.
        const QString blobID = backend.addBlob(png);
        auto image = card(ClipType::image, blobID);
        if (auto fault = c.fault(QStringLiteral("/download/") + blobID)) {
            // No limit on repeats: the failed imageData() leaves no file, so thumbnailData() goes
            // to the backend again and must meet the same fault.
            fault->times = -1;
            backend.injectFault(*fault);
        }
        BlobURL::setLoopbackHTTPAllowed(c.loopbackAllowed);
        EXPECT_FALSE(await(service->imageData(image))) << c.name;
        EXPECT_FALSE(await(service->thumbnailData(image))) << c.name;
        // The switch is static and outlives the case; left off, it would make the following
        // downloads fail for the wrong reason.
        BlobURL::setLoopbackHTTPAllowed(true);
        EXPECT_FALSE(hasFile(image, BlobKind::original)) << c.name;
        EXPECT_FALSE(hasFile(image, BlobKind::thumbnail)) << c.name;
    }

    // A slow server that does answer whole is waited for.
    const QString slowBlob = backend.addBlob(png);
    auto slow = card(ClipType::image, slowBlob);
    backend.injectFault(Fault::delay("GET", QStringLiteral("/download/") + slowBlob, 300));
    EXPECT_EQ(await(service->imageData(slow)), png);
}

TEST_F(AssetService, AfterAResetNothingOfTheOldAccountIsServed)
{
    auto cached = card(ClipType::image);
    ASSERT_TRUE(images.store("old thumb", cached->id(), BlobKind::thumbnail));
    // Loads the thumbnail into memory, so that the reset has a cache entry to clear and not just a
    // file.
    ASSERT_TRUE(await(service->thumbnailData(cached)));
    auto remote = card(ClipType::image, backend.addBlob(pngBytes()));
    auto text = card(ClipType::text, backend.addBlob("old body"));
    // Two delays for the two downloads below, so that both are still under way when the account is
    // reset.
    backend.injectFault(Fault::delay("GET", QStringLiteral("/download/"), 200));
    backend.injectFault(Fault::delay("GET", QStringLiteral("/download/"), 200));

    MemoryDefaultsSuite progress;
    SignOutCoordinator coordinator(store, progress, {});
    // Both fetches start under the old account. Their bytes arrive after the reset, when the cards
    // they were meant for are gone.
    auto download = service->imageData(remote);
    auto fill = service->downloadContentIfNeeded(text);
    ASSERT_TRUE(await(coordinator.begin(QStringLiteral("alice"))));
    EXPECT_EQ(await(coordinator.resetAfterSignOut()), SignOutCoordinator::ResetResult::cleared);

    EXPECT_FALSE(await(std::move(download)));
    EXPECT_FALSE(await(std::move(fill)));
    // Deleting files doesn't empty this cache, as the thumbnail test shows, so the reset has to
    // reach it separately.
    EXPECT_FALSE(service->cachedThumbnailData(*cached));
    EXPECT_TRUE(images.storedFiles().isEmpty());
    EXPECT_EQ(text->content(), QString());

    // The same card id under the new account gets its own thumbnail, not the cached one.
    auto again = card(ClipType::image);
    again->setId(cached->id());
    ASSERT_TRUE(store.save());
    // Different bytes under the same id: a cache entry that survived would come back here as "old
    // thumb".
    ASSERT_TRUE(images.store("new thumb", again->id(), BlobKind::thumbnail));
    EXPECT_EQ(await(service->thumbnailData(again)), QByteArray("new thumb"));
}

TEST_F(AssetService, ACardAnotherProcessDeletesDuringTheDownloadGetsNoFiles)
{
    ModelConfiguration configuration;
    // A store on disk, because two contexts must open the same data, each from its own container,
    // to act as two processes.
    configuration.url = makeTempDir(QStringLiteral("disk")) + QStringLiteral("/default.store");
    ModelContext onDisk(*ClipStore::makeContainer(configuration));
    ModelContext other(*ClipStore::makeContainer(configuration));
    ClipLocalStore diskStore{onDisk, images};
    auto image = insertCard(onDisk, insertFolder(onDisk, QStringLiteral("Inbox")),
                            QStringLiteral("k"), then);
    image->setType(ClipType::image);
    image->setBlobID(backend.addBlob(pngBytes()));
    ASSERT_TRUE(diskStore.save());

    auto download = service->imageData(image);
    FetchDescriptor<ClipCard> byID;
    byID.predicate = CardKey::id == image->id();
    // The other context has its own object for the same row, so `image` doesn't change when this
    // copy is marked deleted. The service has to look at the store again before it keeps the
    // files.
    auto copy = other.fetch(byID)->first();
    copy->setDeletedAt(then.addSecs(5));
    ASSERT_TRUE(other.save());

    EXPECT_FALSE(await(std::move(download)));
    EXPECT_FALSE(hasFile(image, BlobKind::original));
    EXPECT_FALSE(hasFile(image, BlobKind::thumbnail));
}

// Another process holding "write" when a body or an original arrives holds up that fetch
// alone: the GUI thread goes on, and the fetch keeps what it brought once the lease is free.
TEST_F(AssetService, AFetchWaitsInLineForTheWriteLeaseWithoutHoldingUpTheGUIThread)
{
    ModelConfiguration configuration;
    configuration.url = makeTempDir(QStringLiteral("disk")) + QStringLiteral("/default.store");
    ModelContext onDisk(*ClipStore::makeContainer(configuration));
    ClipLocalStore diskStore{onDisk, images};
    const auto inbox = insertFolder(onDisk, QStringLiteral("Inbox"));
    auto text = insertCard(onDisk, inbox, QStringLiteral("k"), then);
    text->setContent(QString());
    // An empty body together with a blob id is what makes the card count as awaiting its content.
    text->setBlobID(backend.addBlob("the body"));
    auto image = insertCard(onDisk, inbox, QStringLiteral("l"), then);
    image->setType(ClipType::image);
    image->setContent(QString());
    image->setBlobID(backend.addBlob(pngBytes()));
    ASSERT_TRUE(diskStore.save());

    auto acquired = StoreLease::acquire(configuration, StoreLease::writePurpose);
    // Two checks: that acquiring didn't fail, and that it did yield a lease.
    ASSERT_TRUE(acquired && acquired->has_value());
    // Kept in an optional so that the lease can be given back at a chosen point, before the end of
    // the test.
    std::optional<StoreLease> held = std::move(acquired.value());
    auto fill = service->downloadContentIfNeeded(text);
    auto original = service->imageData(image);
    // Both have arrived and the image's files are written: each now waits for the lease.
    ASSERT_TRUE(waitUntil([&] { return hasFile(image, BlobKind::thumbnail); }));
    // The body must not reach the card before it can be saved, so the card still counts as
    // waiting.
    EXPECT_TRUE(text->isAwaitingContent());
    // Has to come before the awaits: both fetches need this lease, and this same thread would be
    // waiting for them while holding it.
    held.reset();

    EXPECT_TRUE(await(std::move(fill)));
    EXPECT_EQ(text->content(), QStringLiteral("the body"));
    EXPECT_EQ(await(std::move(original)), pngBytes());
}
