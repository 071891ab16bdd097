#pragma once

#include "Error.h"
#include "ImageStore.h"
#include "ModelConfiguration.h"
#include "ModelContainer.h"
#include "Result.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

// Opens the local card store and, once it is open, builds the service graph, exactly once
// per process. A missing or empty store file beside the images of cards counts as a store
// that cannot be opened: the library it belonged to is kept for the reset to move aside. A
// store that opens claims an images folder holding no image as its own (ImageOwnership), so
// that the orphan clean-up may later look into it. While the store cannot be opened there
// are no services and the windows show
// the store-unavailable screen; `open` is asked again on activation ("automatic") and by
// the screen's retry ("user"). A failed retry by the user offers the reset from then on and
// counts; neither is ever taken back.
//
// The reset keeps the old library: the store files and the image directory are moved aside
// under one dated name (see StoreAside), other processes are told through the
// library-change signal so they reopen, and an empty store is opened. The new store claims
// the images folder only when the move left it without images; image files that could not be
// moved stay the old library's, and no clean-up removes them. A step that fails is
// logged, reported ("clip_store.reset") and counted, and leaves the store unavailable.
//
// A store of a former layout is moved over only when its disk has room for the move at its
// peak; a disk too full for it (found beforehand, or SQLite's own "disk full" on the way)
// shows as `isShortOfSpace` with the room the move needs, and offers no reset: freeing
// space and trying again is the way out, and the store is kept as it was. The compaction
// after the move needs room of its own; one that found none (or did not finish) is done
// off the GUI thread by a later launch that finds room, and until then the store opens as
// it is.
//
// GUI thread only. The launch opens the store on the GUI thread, unless the store is of a
// former layout: moving a large library over takes seconds, so that open, like any retry
// that moves it, runs on the thread pool while `isUpdating` holds and the window says so.
// Whether the images folder holds an image is never asked there: after the launch's open
// the claim looks into the folder on the thread pool while the services start.
// A retry opens it on the
// thread pool, since an open can wait seconds for another process's write, and hands the
// container to the GUI thread, where the main model context then uses it alone. Moving
// files aside, which takes the "write" lease, runs off the GUI thread too.
class StoreLaunch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY servicesChanged)
    Q_PROPERTY(bool offersReset READ offersReset NOTIFY offersResetChanged)
    Q_PROPERTY(qint64 failedUserAttempts READ failedUserAttempts NOTIFY failedUserAttemptsChanged)
    Q_PROPERTY(bool isResetting READ isResetting NOTIFY isResettingChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY isUpdatingChanged)
    Q_PROPERTY(bool isShortOfSpace READ isShortOfSpace NOTIFY spaceChanged)
    Q_PROPERTY(qint64 spaceNeeded READ spaceNeeded NOTIFY spaceChanged)
    Q_PROPERTY(bool isLibraryMissing READ isLibraryMissing NOTIFY libraryMissingChanged)
public:
    enum class Reason { launch, automatic, user };
    // "launch", "automatic" or "user", as the log lines show it.
    static const char* word(Reason reason);

    using Services = std::unique_ptr<QObject>;
    using ServicesFactory = std::function<Services(std::shared_ptr<ModelContainer>)>;
    using RecordFailure = std::function<void(const Error&, const char* context)>;

    // What the launch does to the disk and to other processes; tests replace single steps.
    struct Operations {
        std::function<Result<std::shared_ptr<ModelContainer>>(const ModelConfiguration&)> openStore;
        // Whether opening the store moves it over from a former layout first, or finishes
        // the compaction after such a move (none: never).
        std::function<bool(const ModelConfiguration&)> awaitsUpgrade;
        // The bytes that may still be written in a folder (none: the disk does not say).
        // Asked off the GUI thread, before a store is moved over.
        std::function<std::optional<qint64>(const QString& folder)> freeSpace;
        // Run off the GUI thread. Give the new path of what moved (empty: nothing to move).
        std::function<Result<QString>(const ModelConfiguration&, const QString& stamp)>
            moveStoreAside;
        std::function<Result<QString>(const ImageStore&, const QString& stamp)> moveImagesAside;
        // Forgets the sync cursor and the last successful sync, so the next sync pulls all.
        std::function<void()> clearSyncProgress;
        // Tells other processes that the library changed under them.
        std::function<void()> announceReset;
        std::function<QDateTime()> now;

        static Operations standard();
    };

    StoreLaunch(ModelConfiguration configuration, ImageStore images, ServicesFactory makeServices,
                RecordFailure recordFailure, Operations operations = Operations::standard(),
                QObject* parent = nullptr);
    ~StoreLaunch() override;

    // Opens the store unless it is open or a reset runs; the outcome shows only in the
    // observed members. Builds the services synchronously on success.
    void open(Reason reason);
    // The same, with the store opened on the thread pool; the services are built on this
    // thread once it is open. Does nothing while another retry's open runs.
    QCoro::Task<void> openInBackground(Reason reason);
    // Moves the store aside and opens an empty one; does nothing while the store is open or
    // a reset already runs.
    QCoro::Task<void> reset();

    // The screen's two actions.
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void startReset();

    bool isOpen() const { return m_services != nullptr; }
    QObject* services() const { return m_services.get(); }
    bool offersReset() const { return m_offersReset; }
    qint64 failedUserAttempts() const { return m_failedUserAttempts; }
    bool isResetting() const { return m_isResetting; }
    // The launch's open moves the library over from a former layout, off the GUI thread.
    bool isUpdating() const { return m_isUpdating; }
    // A retry's open runs on the thread pool.
    bool isOpening() const { return m_isOpening; }
    // The last open failed for want of disk space; it needs `spaceNeeded` bytes free (0 when
    // the open does not know how many).
    bool isShortOfSpace() const { return m_isShortOfSpace; }
    qint64 spaceNeeded() const { return m_spaceNeeded; }
    // The last open found the store file of a library gone (ClipStore::checkNotLost).
    bool isLibraryMissing() const { return m_isLibraryMissing; }
    const ModelConfiguration& configuration() const { return m_configuration; }

signals:
    void servicesChanged();
    void offersResetChanged();
    void failedUserAttemptsChanged();
    void isResettingChanged();
    void isUpdatingChanged();
    void spaceChanged();
    void libraryMissingChanged();

private:
    // The store, unless it is an empty file beside the images of a lost library.
    Result<std::shared_ptr<ModelContainer>> openIntact() const;
    // `spaceNeeded`: what moving the store over takes on the disk, when this open moved it.
    void opened(Reason reason, Result<std::shared_ptr<ModelContainer>> container,
                qint64 spaceNeeded = 0);
    void reportResetFailure(const char* step, const Error& error);
    void setServices(std::shared_ptr<ModelContainer> container);
    void setOffersReset(bool value);
    void setFailedUserAttempts(qint64 value);
    void setResetting(bool value);
    void setUpdating(bool value);
    void setShortOfSpace(bool shortOfSpace, qint64 needed);
    void setLibraryMissing(bool value);

    Services m_services;
    bool m_offersReset = false;
    qint64 m_failedUserAttempts = 0;
    bool m_isResetting = false;
    bool m_isUpdating = false;
    bool m_isOpening = false;
    bool m_userJoinedOpening = false;
    bool m_isShortOfSpace = false;
    qint64 m_spaceNeeded = 0;
    bool m_isLibraryMissing = false;
    const ModelConfiguration m_configuration;
    const ImageStore m_images;
    const ServicesFactory m_makeServices;
    const RecordFailure m_recordFailure;
    const Operations m_operations;
};

} // namespace pinora
