#include "StoreLaunch.h"

#include "BackgroundWork.h"
#include "ClipStore.h"
#include "DefaultsSuite.h"
#include "DefaultsSuites.h"
#include "DiskSpace.h"
#include "ImageOwnership.h"
#include "LibraryChanges.h"
#include "Log.h"
#include "LogFormat.h"
#include "PersistenceError.h"
#include "StoreAside.h"
#include "StoreUpgrade.h"

#include <QFileInfo>
#include <QPointer>

namespace pinora {

namespace {
// The sync engine's progress keys in the standard suite; without them the first sync
// after a reset pulls everything again.
const QString syncCursorKey = QStringLiteral("sync.cursor");
const QString syncLastSuccessKey = QStringLiteral("sync.lastSuccessfulAt");

// A folder that could not be marked keeps its files from the clean-up; the store opens all
// the same.
void warnUnmarked(const ImageStore& images, const Error& error)
{
    qCWarning(log::store(), "images folder %s not marked as the store's [%s]",
              qUtf8Printable(images.dir()), qUtf8Printable(LogFormat::errorText(error)));
}

// A store that opens claims an images folder that holds no image, before anything of this
// program writes one there: every image written from then on is known to be the store's.
Result<std::shared_ptr<ModelContainer>>
claimingImages(Result<std::shared_ptr<ModelContainer>> opened, const ImageStore& images)
{
    if (!opened)
        return opened;
    if (const auto standing = ImageOwnership::claimIfEmpty(**opened, images); !standing)
        warnUnmarked(images, standing.error());
    return opened;
}

// The claim for a store the GUI thread opened: its identifier is read there, on the connection
// the window uses, and the folder (its marker, whether it holds an image, which may mean
// reading through a large folder) is looked into on the thread pool. Awaited by a reset
// before the services start; the launch's runs beside them, and an image they write before
// it looks leaves the folder unclaimed, which keeps every file and only spares the folder
// the clean-up.
QCoro::Task<void> claimImagesInBackground(std::shared_ptr<ModelContainer> container,
                                          ImageStore images)
{
    const Result<std::optional<QString>> identifier = container->storeIdentifier();
    container.reset();
    if (!identifier) {
        warnUnmarked(images, identifier.error());
        co_return;
    }
    auto claiming = ClipboardCapture::inBackground([identifier = *identifier, images] {
        return ImageOwnership::claimIfEmpty(identifier, images);
    });
    const Result<ImageOwnership::Standing> standing = co_await claiming;
    if (!standing)
        warnUnmarked(images, standing.error());
}

// An open off the GUI thread and what moving the store over took on the disk, when it did.
struct Opening {
    Result<std::shared_ptr<ModelContainer>> container;
    qint64 spaceNeeded = 0;
};

// Moving a store over that runs out of space half-way is rolled back and only wastes the
// user's time: a disk that is surely too small is told before the move starts.
Status roomToMove(const ModelConfiguration& configuration, qint64 needed,
                  const std::function<std::optional<qint64>(const QString&)>& freeSpace)
{
    if (!freeSpace)
        return {};
    const std::optional<qint64> free = freeSpace(QFileInfo(configuration.url).absolutePath());
    if (!free || *free >= needed)
        return {};
    return PersistenceError::make(
        PersistenceError::insufficientSpace,
        QStringLiteral("moving the store over needs %1 bytes free, %2 are").arg(needed).arg(*free));
}
} // namespace

const char* StoreLaunch::word(Reason reason)
{
    switch (reason) {
    case Reason::launch:
        return "launch";
    case Reason::automatic:
        return "automatic";
    case Reason::user:
        return "user";
    }
    return "launch";
}

StoreLaunch::Operations StoreLaunch::Operations::standard()
{
    Operations o;
    o.openStore = [](const ModelConfiguration& c) { return ClipStore::makeContainer(c); };
    o.awaitsUpgrade = [](const ModelConfiguration& c) {
        return StoreUpgrade::awaits(ClipStore::schema(), c) || StoreUpgrade::owesCompaction(c);
    };
    o.freeSpace = DiskSpace::available;
    o.moveStoreAside = StoreAside::moveStoreFiles;
    o.moveImagesAside = [](const ImageStore& images, const QString& stamp) {
        return StoreAside::moveDirectory(images.dir(), stamp);
    };
    o.clearSyncProgress = [] {
        DefaultsSuite& standard = DefaultsSuites::standard();
        standard.remove(syncCursorKey);
        standard.remove(syncLastSuccessKey);
    };
    o.announceReset = [] { LibraryChanges::post(); };
    o.now = [] { return QDateTime::currentDateTimeUtc(); };
    return o;
}

StoreLaunch::StoreLaunch(ModelConfiguration configuration, ImageStore images,
                         ServicesFactory makeServices, RecordFailure recordFailure,
                         Operations operations, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_images(std::move(images)),
      m_makeServices(std::move(makeServices)), m_recordFailure(std::move(recordFailure)),
      m_operations(std::move(operations))
{
}

StoreLaunch::~StoreLaunch() = default;

Result<std::shared_ptr<ModelContainer>> StoreLaunch::openIntact() const
{
    if (Status intact = ClipStore::checkNotLost(m_configuration, m_images); !intact)
        return intact.error();
    return m_operations.openStore(m_configuration);
}

void StoreLaunch::open(Reason reason)
{
    if (m_services || m_isResetting || m_isOpening)
        return;
    if (m_operations.awaitsUpgrade && m_operations.awaitsUpgrade(m_configuration)) {
        // The task finishes on its own; it checks that the object is still there.
        auto task = openInBackground(reason);
        QCoro::connect(std::move(task), this, [] {});
        return;
    }
    Result<std::shared_ptr<ModelContainer>> container = openIntact();
    if (container) {
        // Runs to its end on its own; it holds nothing of this object.
        auto claiming = claimImagesInBackground(*container, m_images);
        QCoro::connect(std::move(claiming), this, [] {});
    }
    opened(reason, std::move(container));
}

void StoreLaunch::tryAgain()
{
    // The task finishes on its own; it checks that the object is still there.
    auto task = openInBackground(Reason::user);
    QCoro::connect(std::move(task), this, [] {});
}

QCoro::Task<void> StoreLaunch::openInBackground(Reason reason)
{
    if (m_services || m_isResetting)
        co_return;
    if (m_isOpening) {
        // The user's retry joins the open under way (an activation's), and its outcome is
        // the user's: counted and reported as an attempt of theirs.
        if (reason == Reason::user)
            m_userJoinedOpening = true;
        co_return;
    }
    QPointer<StoreLaunch> self(this);
    m_isOpening = true;
    m_userJoinedOpening = false;
    const bool moves = m_operations.awaitsUpgrade && m_operations.awaitsUpgrade(m_configuration);
    if (moves) {
        qCInfo(log::store(), "store upgrade: moving the library over in the background");
        setUpdating(true);
    }
    auto opening = ClipboardCapture::inBackground(
        [open = m_operations.openStore, freeSpace = m_operations.freeSpace,
         configuration = m_configuration, images = m_images, moves]() -> Opening {
            if (Status intact = ClipStore::checkNotLost(configuration, images); !intact)
                return {intact.error()};
            if (!moves)
                return {claimingImages(open(configuration), images)};
            const qint64 needed = StoreUpgrade::spaceNeeded(ClipStore::schema(), configuration);
            if (Status room = roomToMove(configuration, needed, freeSpace); !room)
                return {room.error(), needed};
            Opening opening{claimingImages(open(configuration), images), needed};
            // A compaction an earlier start could not do is done now where there is room;
            // where there is none the store opens as it is and owes it still. (A move just
            // made has tried it already.)
            if (opening.container && needed == 0)
                StoreUpgrade::finishCompaction(**opening.container);
            return opening;
        });
    Opening outcome = co_await opening;
    if (!self)
        co_return;
    m_isOpening = false;
    if (m_userJoinedOpening)
        reason = Reason::user;
    // A reset that started meanwhile opens a store of its own.
    if (!m_services && !m_isResetting)
        opened(reason, std::move(outcome.container), outcome.spaceNeeded);
    // After the outcome, so the window goes from the progress straight to the cards or to
    // the store-unavailable screen.
    if (self)
        setUpdating(false);
}

void StoreLaunch::opened(Reason reason, Result<std::shared_ptr<ModelContainer>> container,
                         qint64 spaceNeeded)
{
    if (!container) {
        const Error& error = container.error();
        qCCritical(log::store(), "store open failed (%s) [%s]", word(reason),
                   qUtf8Printable(LogFormat::errorText(error)));
        const bool shortOfSpace = PersistenceError::isShortOfSpace(error);
        setShortOfSpace(shortOfSpace, shortOfSpace ? spaceNeeded : 0);
        setLibraryMissing(error.domain == ClipStore::errorDomain &&
                          error.code == qint64(ClipStore::Failure::missingStoreBesideImages));
        switch (reason) {
        case Reason::launch:
            m_recordFailure(error, "clip_store.open");
            break;
        case Reason::automatic:
            break;
        case Reason::user:
            // Starting over would not make room on the disk, and would leave the library
            // behind for nothing: a disk that is full offers only the retry.
            if (!shortOfSpace)
                setOffersReset(true);
            setFailedUserAttempts(m_failedUserAttempts + 1);
            break;
        }
        return;
    }
    if (reason != Reason::launch)
        qCInfo(log::store(), "store opened on retry (%s)", word(reason));
    setShortOfSpace(false, 0);
    setServices(std::move(*container));
}

void StoreLaunch::startReset()
{
    // The task finishes on its own; the object outlives it or the task notices it is gone.
    [](QPointer<StoreLaunch> self) -> QCoro::Task<void> {
        if (self) {
            auto task = self->reset();
            co_await task;
        }
    }(this);
}

QCoro::Task<void> StoreLaunch::reset()
{
    if (m_services || m_isResetting || m_isOpening)
        co_return;
    QPointer<StoreLaunch> self(this);
    setResetting(true);
    m_operations.clearSyncProgress();
    const QString stamp = StoreAside::stamp(m_operations.now());

    auto moveStore = ClipboardCapture::inBackground([move = m_operations.moveStoreAside,
                                                     configuration = m_configuration,
                                                     stamp] { return move(configuration, stamp); });
    Result<QString> storeAside = co_await moveStore;
    if (!self)
        co_return;
    if (!storeAside) {
        reportResetFailure("files not moved aside", storeAside.error());
        setResetting(false);
        co_return;
    }
    if (!storeAside->isEmpty())
        qCInfo(log::store(), "store reset: moved the old store to %s", qUtf8Printable(*storeAside));
    m_operations.announceReset();

    auto moveImages =
        ClipboardCapture::inBackground([move = m_operations.moveImagesAside, images = m_images,
                                        stamp] { return move(images, stamp); });
    Result<QString> imagesAside = co_await moveImages;
    if (!self)
        co_return;
    // Files that stayed are the old library's, whose store now lies aside: the new store does
    // not claim a folder that holds them, so the clean-up leaves them as they are.
    if (!imagesAside)
        qCInfo(log::store(), "store reset left image files; they are kept");
    else if (!imagesAside->isEmpty())
        qCInfo(log::store(), "store reset: moved the old images to %s",
               qUtf8Printable(*imagesAside));

    auto container = m_operations.openStore(m_configuration);
    if (!container) {
        reportResetFailure("new store not opened", container.error());
        setResetting(false);
        co_return;
    }
    // Before the services start, so that no image of theirs is taken for the old library's.
    auto claiming = claimImagesInBackground(*container, m_images);
    co_await claiming;
    if (!self)
        co_return;
    qCInfo(log::store(), "store reset: opened an empty store");
    setServices(std::move(*container));
    setResetting(false);
}

void StoreLaunch::reportResetFailure(const char* step, const Error& error)
{
    qCCritical(log::store(), "store reset failed: %s [%s]", step,
               qUtf8Printable(LogFormat::errorText(error)));
    m_recordFailure(error, "clip_store.reset");
    setFailedUserAttempts(m_failedUserAttempts + 1);
}

void StoreLaunch::setServices(std::shared_ptr<ModelContainer> container)
{
    setLibraryMissing(false);
    m_services = m_makeServices(std::move(container));
    emit servicesChanged();
}

void StoreLaunch::setOffersReset(bool value)
{
    if (m_offersReset == value)
        return;
    m_offersReset = value;
    emit offersResetChanged();
}

void StoreLaunch::setFailedUserAttempts(qint64 value)
{
    if (m_failedUserAttempts == value)
        return;
    m_failedUserAttempts = value;
    emit failedUserAttemptsChanged();
}

void StoreLaunch::setUpdating(bool value)
{
    if (m_isUpdating == value)
        return;
    m_isUpdating = value;
    emit isUpdatingChanged();
}

void StoreLaunch::setShortOfSpace(bool shortOfSpace, qint64 needed)
{
    if (m_isShortOfSpace == shortOfSpace && m_spaceNeeded == needed)
        return;
    m_isShortOfSpace = shortOfSpace;
    m_spaceNeeded = needed;
    emit spaceChanged();
}

void StoreLaunch::setLibraryMissing(bool value)
{
    if (m_isLibraryMissing == value)
        return;
    m_isLibraryMissing = value;
    emit libraryMissingChanged();
}

void StoreLaunch::setResetting(bool value)
{
    if (m_isResetting == value)
        return;
    m_isResetting = value;
    emit isResettingChanged();
}

} // namespace pinora
