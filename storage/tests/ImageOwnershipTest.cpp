/*
 * Checks how a store proves that an images folder is its own before orphans may be deleted there.
 * Ownership is a match between a marker in the folder and the store's identifier. claimIfEmpty
 * stands for the check at opening and settle for the later one before a clean-up, which can also
 * bring in a store without an identifier. A table of cases runs both steps and a real clean-up,
 * then compares files, log, marker and identifier; a second test sets two stores on one folder.
 */
#include "ImageOwnership.h"

#include "AwaitTask.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "GuiThreadWaits.h"
#include "ImageOrphanCleanup.h"
#include "LogCapture.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>

namespace pinora {
namespace {

using Standing = ImageOwnership::Standing;

// The store a case starts from.
enum class Store {
    // Made now: it carries an identifier.
    current,
    // Made before stores carried an identifier, holding a text card and no image card.
    older,
    // The same, with an image card whose files lie in the folder.
    olderWithImageCard,
};

// What the folder's marker names at the start.
enum class Marker { none, thisStore, otherStore };

// A fixed identifier that stands for a store the test never opens.
const QString otherStoreID = QStringLiteral("0B7E4C1D-9A55-4F0E-8D9E-2A1B2C3D4E5F");

// Dated thirty days back so that age cannot be what saves the file; whether it stays then depends
// on ownership and cards alone.
void writeOldImage(const ImageStore& images, const QUuid& id)
{
    ASSERT_TRUE(images.store("img", id, BlobKind::original));
    QFile file(images.path(id, BlobKind::original));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-30),
                                 QFileDevice::FileModificationTime));
}

// Writes the marker directly, bypassing the claim, so a case can start from a folder some store
// has already marked.
void writeMarker(const ImageStore& images, const QString& text)
{
    QFile file(QDir(images.dir()).filePath(ImageOwnership::markerName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Uses the real clock and a pause that does nothing. A run that does not finish becomes an error
// and so fails the caller's assertion.
Result<qint64> cleanUp(const ImageStore& images, ModelContext& context)
{
    std::optional<Result<qint64>> out =
        testing::run(ImageOrphanCleanup::run(images, context, QDateTime::currentDateTimeUtc(),
                                             ImageOrphanCleanup::batchSize,
                                             []() -> QCoro::Task<> { co_return; }),
                     60000);
    if (!out)
        return posixError(ETIMEDOUT, QStringLiteral("run did not finish"));
    return std::move(*out);
}

} // namespace

// The store that opens claims a folder without images; the clean-up removes orphans only
// from a folder that is the store's, and a store of older making adopts an unmarked folder
// only when one of its cards owns a file there. Everything else keeps its files.
TEST(ImageOwnership, TheCleanUpRemovesOnlyFilesOfAFolderKnownToBeTheStores)
{
    // The clean-up's own thread may wait for the leases; the test drives it from its own.
    GuiThreadWaits::AllowWaits workerSide;
    // A row gives the starting state first and the expected outcome after it. The decisive pairs
    // differ in one point: an empty folder can be taken over even when marked for another store,
    // while one with images cannot.
    const struct {
        const char* name;
        Store store;
        Marker marker;
        // Whether an old image file that belongs to no card lies in the folder.
        bool orphan;
        // The result of claimIfEmpty. A store without an identifier stays unproven here whatever
        // the folder holds, because opening does not give it one.
        Standing atOpen;
        // The result of settle, which goes further for older stores: it claims an empty folder,
        // and adopts an unmarked one when an image card has its file there.
        Standing atCleanUp;
        // What the marker names afterwards: nothing, this store or the other one.
        Marker markerAfter;
    } cases[] = {
        {"marked for this store", Store::current, Marker::thisStore, true, Standing::owned,
         Standing::owned, Marker::thisStore},
        {"no image yet", Store::current, Marker::none, false, Standing::claimed, Standing::owned,
         Marker::thisStore},
        {"no image, marked for another store", Store::current, Marker::otherStore, false,
         Standing::claimed, Standing::owned, Marker::thisStore},
        {"unmarked images beside a store made without them", Store::current, Marker::none, true,
         Standing::unproven, Standing::unproven, Marker::none},
        {"images of another store", Store::current, Marker::otherStore, true, Standing::otherStore,
         Standing::otherStore, Marker::otherStore},
        {"older store whose image card has its files here", Store::olderWithImageCard, Marker::none,
         true, Standing::unproven, Standing::adopted, Marker::thisStore},
        {"older store none of whose cards has a file here", Store::older, Marker::none, true,
         Standing::unproven, Standing::unproven, Marker::none},
        {"older store, no image yet", Store::older, Marker::none, false, Standing::unproven,
         Standing::claimed, Marker::thisStore},
        {"older store beside images of another store", Store::olderWithImageCard,
         Marker::otherStore, true, Standing::unproven, Standing::otherStore, Marker::otherStore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory per case keeps markers and files of one row out of the next.
        const QString dir = testing::makeTempDir(QStringLiteral("ownership"));
        ModelConfiguration configuration;
        configuration.url = dir + QStringLiteral("/default.store");
        const ImageStore images(dir + QStringLiteral("/blobs"));
        auto container = ClipStore::makeContainer(configuration);
        ASSERT_TRUE(container);
        ModelContext context(*container);
        context.insert(
            ClipCard::make(QStringLiteral("t"), QStringLiteral("text"), ClipType::text, nullptr));
        std::shared_ptr<ClipCard> imageCard;
        // The card's file is the proof that adoption looks for; the plain older store has just the
        // text card and so can prove nothing.
        if (c.store == Store::olderWithImageCard) {
            imageCard = ClipCard::make(QStringLiteral("i"), QString(), ClipType::image, nullptr);
            context.insert(imageCard);
            ASSERT_NO_FATAL_FAILURE(writeOldImage(images, imageCard->id()));
        }
        ASSERT_TRUE(context.save());
        // Dropping the table turns a new store into one of older making. It comes after the save,
        // so the cards are already stored.
        if (c.store != Store::current) {
            ASSERT_TRUE(
                (*container)->connection().exec(QStringLiteral("DROP TABLE StoreIdentity")));
        }
        const auto identifier = (*container)->storeIdentifier();
        ASSERT_TRUE(identifier);
        // Confirms the setup itself: without it, a failed conversion would test the wrong kind of
        // store.
        ASSERT_EQ(identifier->has_value(), c.store == Store::current);

        if (c.marker == Marker::thisStore) {
            // The second dereference needs an identifier, which holds because the table uses
            // thisStore as a starting marker only with a current store.
            ASSERT_NO_FATAL_FAILURE(writeMarker(images, **identifier));
        }
        if (c.marker == Marker::otherStore) {
            ASSERT_NO_FATAL_FAILURE(writeMarker(images, otherStoreID));
        }
        const QUuid orphan = QUuid::createUuid();
        if (c.orphan) {
            ASSERT_NO_FATAL_FAILURE(writeOldImage(images, orphan));
        }

        // The order follows real use, opening first and settling later. Marker and files must
        // already be in place, as both calls judge the folder by what they find.
        const auto atOpen = ImageOwnership::claimIfEmpty(**container, images);
        ASSERT_TRUE(atOpen);
        EXPECT_EQ(*atOpen, c.atOpen);
        const auto atCleanUp = ImageOwnership::settle(context, images);
        ASSERT_TRUE(atCleanUp);
        EXPECT_EQ(*atCleanUp, c.atCleanUp);

        // Begins after settle, so the lines counted below come from the clean-up alone.
        testing::LogCapture log;
        const auto removed = cleanUp(images, context);
        ASSERT_TRUE(removed);
        const bool cleans = ImageOwnership::mayClean(c.atCleanUp);
        // One file goes when the folder may be cleaned and an orphan exists. An older store
        // without images may be cleaned as well, yet has nothing to remove, so 0 is expected.
        EXPECT_EQ(*removed, cleans && c.orphan ? 1 : 0);
        if (c.orphan) {
            EXPECT_EQ(images.exists(orphan, BlobKind::original), !cleans);
        }
        if (imageCard) {
            // Holds whether or not the folder is cleaned: a card's own file is not an orphan.
            EXPECT_TRUE(images.exists(imageCard->id(), BlobKind::original));
        }
        if (!cleans) {
            const QStringList lines = log.lines("maintenance");
            // A refusal is not an error for the caller, so this single log line is what tells that
            // the folder was left alone.
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines.first().startsWith(QStringLiteral("orphan image cleanup left ") +
                                                 images.dir() + QStringLiteral(" as it is: ")))
                << lines.first().toStdString();
        }

        const auto identifierAfter = (*container)->storeIdentifier();
        ASSERT_TRUE(identifierAfter);
        const std::optional<QString> named = ImageOwnership::marker(images);
        switch (c.markerAfter) {
        case Marker::none:
            EXPECT_FALSE(named);
            // A refused folder must leave the store as it was too: an older store may not gain an
            // identifier from the attempt.
            EXPECT_EQ(*identifierAfter, *identifier) << "the store was changed";
            break;
        case Marker::thisStore:
            // For an older store the identifier is created on the way, so it is read again here
            // and compared with the marker.
            ASSERT_TRUE(identifierAfter->has_value());
            EXPECT_EQ(named, **identifierAfter);
            break;
        case Marker::otherStore:
            EXPECT_EQ(named, otherStoreID);
            EXPECT_EQ(*identifierAfter, *identifier) << "the store was changed";
            break;
        }
    }
}

// Listing the images never shows the marker, and a second store over the same folder finds
// it taken.
TEST(ImageOwnership, TheMarkerIsNoImageAndTellsStoresApart)
{
    const QString dir = testing::makeTempDir(QStringLiteral("ownership"));
    const ImageStore images(dir + QStringLiteral("/blobs"));
    ModelConfiguration first;
    first.url = dir + QStringLiteral("/first.store");
    ModelConfiguration second;
    second.url = dir + QStringLiteral("/second.store");
    auto one = ClipStore::makeContainer(first);
    auto two = ClipStore::makeContainer(second);
    ASSERT_TRUE(one && two);
    // Ownership rests on this difference; two stores with one identifier would both accept the
    // same marker.
    EXPECT_NE(*(*one)->storeIdentifier(), *(*two)->storeIdentifier());

    ASSERT_EQ(ImageOwnership::claimIfEmpty(**one, images).value(), Standing::claimed);
    // The marker now lies in the folder. If it counted as an image, a folder just claimed would no
    // longer pass as empty.
    EXPECT_TRUE(images.storedFiles().isEmpty());
    EXPECT_FALSE(images.holdsFiles());
    ASSERT_TRUE(images.store("img", QUuid::createUuid(), BlobKind::thumbnail));
    EXPECT_EQ(images.storedFiles().size(), 1);
    EXPECT_TRUE(images.holdsFiles());
    // The same call that claimed the empty folder now finds images and its own marker, so it
    // reports owned.
    EXPECT_EQ(ImageOwnership::claimIfEmpty(**one, images).value(), Standing::owned);
    // The image is what keeps the second store out; a marker over an empty folder would not have
    // stopped its claim.
    EXPECT_EQ(ImageOwnership::claimIfEmpty(**two, images).value(), Standing::otherStore);
}

} // namespace pinora
