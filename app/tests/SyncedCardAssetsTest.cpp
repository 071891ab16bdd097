/*
 * Checks that card contents are read from this device first, fetched from the backend only when
 * permitted, and kept after a fetch. A fixture puts the asset service over an image store and a
 * test backend that records requests, so a test judges both what a card yields and whether anyone
 * was asked for it. Image bytes end up in the image store, while text ends up on the card itself.
 * The later tests put deletion, a sign-out and a full pull followed by a copy in the way of that
 * path.
 */
#include "SyncedCardAssets.h"

#include "AwaitTask.h"
#include "CardCopyFeedback.h"
#include "ClipAssetService.h"
#include "ClipCard.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryPasteboard.h"
#include "PasteboardItem.h"
#include "RemoteContentFixture.h"
#include "SignOutCoordinator.h"
#include "SyncPuller.h"
#include "TestImages.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace pinora;
using namespace pinora::testing;

namespace {

// The screens' card contents over the asset service and the remote-content library;
// whether the backend may be asked is the test's to say.
class SyncedAssets : public RemoteContentFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the asset service built next takes the fixture's
        // transport and image store.
        RemoteContentFixture::SetUp();
        // The availability check captures the fixture and reads the flag when it is called, so a
        // test can flip backendAvailable after set-up and the same assets object follows it.
        assets.emplace(std::make_unique<ClipAssetService>(transport, images, true),
                       [this] { return backendAvailable; });
    }

    // What the screens get of the card: its original for an image, its text otherwise.
    bool served(const std::shared_ptr<ClipCard>& card)
    {
        // The two kinds answer differently: an image's bytes are returned, while a text load only
        // reports success and leaves the text on the card, so the content is compared afterwards.
        // Links and rich text take the text path too.
        if (card->type() == ClipType::image) {
            auto bytes = await(assets->originalData(card));
            return bytes && *bytes == pngBytes();
        }
        return await(assets->loadDeferredText(card)) && card->content() == body;
    }
    int requests() const { return backend.requests().size(); }

    const QString body = QStringLiteral("a body too long to travel inline");
    bool backendAvailable = true;
    std::optional<SyncedCardAssets> assets;
};

} // namespace

TEST_F(SyncedAssets, ContentIsReadHereFirstAndFetchedOnceOnlyWhenTheBackendMayBeAsked)
{
    enum class Where { here, backendOnly };
    // The first where, backendAvailable and backendFails values set the scene; served and requests
    // are what the first read must then show. "Image, backend fails" expects a request but no
    // content, while "image on the backend, signed out" expects neither.
    struct Case {
        const char* name;
        ClipType type;
        Where where;
        bool backendAvailable;
        bool backendFails;
        bool served;
        bool requests;
    };
    const Case cases[] = {
        {"image here", ClipType::image, Where::here, true, false, true, false},
        {"text here", ClipType::text, Where::here, true, false, true, false},
        {"image only on the backend", ClipType::image, Where::backendOnly, true, false, true, true},
        {"text only on the backend", ClipType::link, Where::backendOnly, true, false, true, true},
        {"image, backend fails", ClipType::image, Where::backendOnly, true, true, false, true},
        {"text, backend fails", ClipType::text, Where::backendOnly, true, true, false, true},
        {"image here, signed out", ClipType::image, Where::here, false, false, true, false},
        {"text here, offline", ClipType::text, Where::here, false, false, true, false},
        {"image on the backend, signed out", ClipType::image, Where::backendOnly, false, false,
         false, false},
        {"text on the backend, offline", ClipType::richText, Where::backendOnly, false, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.type == ClipType::image ? pngBytes() : body.toUtf8();
        // The blob is put on the backend even for the "here" cases. A needless fetch would
        // therefore succeed, and only the request log would give it away.
        auto made = card(c.type, backend.addBlob(bytes));
        if (c.where == Where::here && c.type == ClipType::image) {
            // For an image, "here" means a file of the original kind in the image store; for other
            // types it means content set on the card and saved.
            ASSERT_TRUE(images.store(bytes, made->id(), BlobKind::original));
        }
        if (c.where == Where::here && c.type != ClipType::image) {
            made->setContent(body);
            ASSERT_TRUE(store.save());
        }
        if (c.backendFails)
            backend.injectFault(
                Fault::answer("GET", QStringLiteral("/download/"), 500, "{\"error\":\"boom\"}"));
        backendAvailable = c.backendAvailable;
        // The log is emptied after the scene is set, so that requests left from an earlier case
        // cannot count towards this one.
        backend.clearRequests();

        EXPECT_EQ(served(made), c.served);
        EXPECT_EQ(requests() > 0, c.requests);
        // A failed or refused read must leave no trace: no original file, and a text card still
        // marked as awaiting content. The case ends here because the second read below expects
        // content to be present.
        if (c.backendFails || !c.served) {
            EXPECT_FALSE(images.exists(made->id(), BlobKind::original));
            if (c.type != ClipType::image) {
                EXPECT_TRUE(made->isAwaitingContent());
            }
            continue;
        }
        // What was fetched is kept: the second time asks nobody.
        backend.clearRequests();
        EXPECT_TRUE(served(made));
        EXPECT_EQ(requests(), 0);
    }
}

TEST_F(SyncedAssets, AThumbnailComesFromTheBackendOnceAndThenFromTheCache)
{
    auto image = card(ClipType::image, backend.addBlob(pngBytes()));
    // With the backend barred there is no thumbnail to give, and the refusal must come before a
    // request is sent.
    backendAvailable = false;
    EXPECT_FALSE(await(assets->remoteThumbnail(image)));
    EXPECT_EQ(requests(), 0);

    backendAvailable = true;
    const auto fetched = await(assets->remoteThumbnail(image));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(images.data(image->id(), BlobKind::thumbnail), fetched);
    backend.clearRequests();
    // Removing the card's files rules out the stored thumbnail as the source. Since the backend is
    // still permitted, an equal result with no requests shows that a copy is held apart from those
    // files.
    images.deleteFiles(image->id());
    EXPECT_EQ(await(assets->remoteThumbnail(image)), fetched);
    EXPECT_EQ(requests(), 0);
}

TEST_F(SyncedAssets, ADeletedCardIsNeitherServedNorFetched)
{
    auto image = card(ClipType::image, backend.addBlob(pngBytes()));
    auto text = card(ClipType::text, backend.addBlob(body.toUtf8()));
    // The image's original is stored here and the text's blob is on the backend with access
    // permitted, so deletion is the only thing left to explain the empty answers.
    ASSERT_TRUE(images.store(pngBytes(), image->id(), BlobKind::original));
    for (const auto& gone : {image, text})
        gone->setDeletedAt(then);
    ASSERT_TRUE(store.save());
    backend.clearRequests();

    EXPECT_FALSE(await(assets->originalData(image)));
    EXPECT_FALSE(await(assets->loadDeferredText(text)));
    EXPECT_FALSE(await(assets->remoteThumbnail(image)));
    // A null card is held to the same rule as a deleted one: an empty answer and no request.
    EXPECT_FALSE(await(assets->originalData(nullptr)));
    EXPECT_FALSE(await(assets->loadDeferredText(nullptr)));
    EXPECT_EQ(requests(), 0);
}

TEST_F(SyncedAssets, AFetchThatOutlivesASignOutResetServesNothingAndLeavesNothing)
{
    auto image = card(ClipType::image, backend.addBlob(pngBytes()));
    auto text = card(ClipType::text, backend.addBlob(body.toUtf8()));
    // One delay is injected for each of the two downloads, to hold their answers back until the
    // reset has been done.
    backend.injectFault(Fault::delay("GET", QStringLiteral("/download/"), 200));
    backend.injectFault(Fault::delay("GET", QStringLiteral("/download/"), 200));

    MemoryDefaultsSuite progress;
    SignOutCoordinator coordinator(store, progress, {});
    // Both calls are made before the sign-out begins but awaited only after the reset, so their
    // late answers meet a store that has already been cleared.
    auto download = assets->originalData(image);
    auto fill = assets->loadDeferredText(text);
    ASSERT_TRUE(await(coordinator.begin(QStringLiteral("alice"))));
    EXPECT_EQ(await(coordinator.resetAfterSignOut()), SignOutCoordinator::ResetResult::cleared);

    EXPECT_FALSE(await(std::move(download)));
    EXPECT_FALSE(await(std::move(fill)));
    // The whole image store is checked, not just this card's original, so a late write under any
    // kind or id would show. The text card is still held by the test, which lets its content be
    // checked as well.
    EXPECT_TRUE(images.storedFiles().isEmpty());
    EXPECT_EQ(text->content(), QString());
}

// A card another device left on the server with its content only there, as a pull brings it
// here, copied the way the grid, the editor and the tray panel copy it.
TEST_F(SyncedAssets, APulledCardWhoseContentIsOnlyOnTheBackendIsCopiedWhole)
{
    const QString at = then.toString(Qt::ISODateWithMs);
    const QString folderID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    backend.seedFolder(QJsonObject{{"id", folderID},
                                   {"name", "Elsewhere"},
                                   {"sortOrder", 0},
                                   {"createdAt", at},
                                   {"updatedAt", at}});
    // Puts a card on the server whose bytes are only in a blob, with no representations listed,
    // and returns its id so that the pulled card can be looked up in the local store.
    const auto seedCard = [&](const char* type, const char* mime, const QByteArray& bytes) {
        const QUuid id = QUuid::createUuid();
        backend.seedClip(QJsonObject{{"id", id.toString(QUuid::WithoutBraces)},
                                     {"folderId", folderID},
                                     {"createdAt", at},
                                     {"updatedAt", at},
                                     {"deviceId", "linux-other-device"},
                                     {"primaryType", type},
                                     {"title", ""},
                                     {"sortKey", "m"},
                                     {"canonicalMime", mime},
                                     {"canonicalUti", ""},
                                     {"blobId", backend.addBlob(bytes)},
                                     {"byteSize", bytes.size()},
                                     {"representations", QJsonArray()}});
        return id;
    };
    const QUuid textID = seedCard("text", "text/plain", body.toUtf8());
    const QUuid imageID = seedCard("image", "image/png", pngBytes());

    MemoryDefaultsSuite progress;
    SyncPuller puller(store, transport, progress);
    ASSERT_TRUE(await(puller.pull()));
    const auto text = store.clip(textID).value();
    const auto image = store.clip(imageID).value();
    ASSERT_TRUE(text && image);
    // These two checks guard the rest of the test: had the pull already brought the contents, the
    // copies below would succeed without a fetch.
    ASSERT_TRUE(text->isAwaitingContent());
    ASSERT_FALSE(images.exists(image->id(), BlobKind::original));

    MemoryPasteboard board;
    CardCopyFeedback feedback{board, *assets, {}};
    // The replacement timer drops its callback, so the feedback is not cleared by time and can
    // still be read after the copy returns.
    feedback.setClearTimer([](int, QObject*, std::function<void()>) {});

    // The backend failing first shows the card's failure, never an empty copy.
    backend.injectFault(Fault::answer("GET", QStringLiteral("/download/"), 500, "{}"));
    EXPECT_EQ(await(feedback.copy(text)), CardCopyFeedback::CopyResult::notReady);
    EXPECT_EQ(feedback.kindForCard(text->id()), CardCopyFeedback::Kind::textDownloading);
    EXPECT_TRUE(board.items().isEmpty());

    // The injected failure was used up by the first attempt, so the same card now copies, which
    // also shows that a failed copy does not block a retry.
    EXPECT_EQ(await(feedback.copy(text)), CardCopyFeedback::CopyResult::copied);
    EXPECT_EQ(board.plainText(), body);
    EXPECT_EQ(await(feedback.copy(image)), CardCopyFeedback::CopyResult::copied);
    // The size is asserted before first() is called, which needs a non-empty list. The loop
    // accepts the PNG bytes under any type the item offers, so the test does not depend on the
    // type's name.
    ASSERT_EQ(board.items().size(), 1);
    bool carriesTheImage = false;
    for (const QString& type : board.items().first().types())
        carriesTheImage = carriesTheImage || board.items().first().data(type) == pngBytes();
    EXPECT_TRUE(carriesTheImage);
    EXPECT_TRUE(images.exists(image->id(), BlobKind::thumbnail));
}
