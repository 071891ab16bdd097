/*
 * Takes the local store through the departure of its account. begin writes the marker, quiets sync
 * and raises isResetting; resetAfterSignOut and, at launch, finishInterruptedSignOut lead through
 * clearUnderSyncLease to clearLocalData, which removes the records, then the sync progress, the
 * owner and last the marker. Because the marker goes last, a run that stopped partway can be
 * repeated. The process-wide generation counter tells work that was waiting elsewhere that the
 * store it started from is leaving or gone.
 */
#include "SignOutCoordinator.h"

#include "BackgroundStoreWork.h"
#include "LeaseWait.h"
#include "LocalDataErase.h"
#include "Log.h"
#include "ModelContext.h"
#include "ShareExports.h"
#include "StoreWrite.h"
#include "SyncPreferences.h"
#include "SyncProgress.h"

#include <QCoreApplication>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <atomic>

namespace pinora {

namespace {

// Read by writes running on the thread pool as well.
std::atomic<quint64> generation{0};

QByteArray describe(const Error& error)
{
    return QStringLiteral("%1:%2").arg(error.domain).arg(error.code).toUtf8();
}

} // namespace

SignOutCoordinator::SignOutCoordinator(ClipLocalStore& store, DefaultsSuite& progress,
                                       Quiesce quiesce, QObject* parent)
    : QObject(parent), m_store(store), m_progress(progress), m_quiesce(std::move(quiesce))
{
}

quint64 SignOutCoordinator::resetGeneration()
{
    return generation;
}

void SignOutCoordinator::setResetting(bool resetting)
{
    // A reset that follows begin sets the flag a second time; the early return keeps observers
    // from being told twice.
    if (m_isResetting == resetting)
        return;
    m_isResetting = resetting;
    emit isResettingChanged();
}

void SignOutCoordinator::setResetProgress(double progress)
{
    if (m_resetProgress == progress)
        return;
    m_resetProgress = progress;
    emit resetProgressChanged();
}

// The checks and changes run inside the write lease, so two overlapping calls cannot both succeed:
// the second finds m_isResetting set and returns false without an error.
QCoro::Task<bool> SignOutCoordinator::begin(QString userID)
{
    if (m_isResetting)
        co_return false;
    bool began = false;
    auto writing = writeUnderLease(
        this, m_store.context(), {},
        [&]() -> Status {
            // Another begin may have come first while the lease was waited for.
            if (m_isResetting)
                return {};
            // The marker comes first because it is the step that can fail: on an error nothing has
            // been stopped and no flag raised, so the caller can carry on as before.
            if (Status written = SyncPreferences::setPendingSignOut(userID); !written)
                return written;
            if (m_quiesce)
                m_quiesce();
            setResetting(true);
            ++generation;
            began = true;
            return {};
        },
        userWritePatience());
    const Status written = co_await writing;
    if (!written)
        qCCritical(log::sync, "sign-out could not begin [%s]", describe(written.error()).constData());
    co_return began;
}

QCoro::Task<void> SignOutCoordinator::cancel(QString userID)
{
    QPointer<SignOutCoordinator> self = this;
    auto clearing = writeUnderLease(
        this, m_store.context(), {},
        [&]() -> Status {
            // Read and cleared under one write lease, so no other holder of that lease can put in
            // a different account's marker between the comparison and the removal.
            const auto marker = SyncPreferences::readPendingSignOut();
            if (!marker)
                return marker.error();
            if (*marker != userID)
                return {};
            return SyncPreferences::setPendingSignOut(std::nullopt);
        },
        userWritePatience());
    const Status cleared = co_await clearing;
    if (!cleared)
        qCCritical(log::sync, "sign-out cancel could not clear the marker [%s]",
                   describe(cleared.error()).constData());
    if (self)
        setResetting(false);
}

QCoro::Task<SignOutCoordinator::ResetResult>
SignOutCoordinator::resetAfterSignOut(CancellationToken cancel)
{
    QPointer<SignOutCoordinator> self = this;
    if (m_quiesce)
        m_quiesce();
    setResetting(true);
    ++generation;
    if (m_awaitSyncCompletion) {
        // The copy in this coroutine's frame keeps the callable alive while its task is suspended,
        // even if the coordinator goes or is given another one.
        const AwaitSyncCompletion awaitIdle = m_awaitSyncCompletion;
        auto idle = awaitIdle();
        co_await idle;
        if (!self)
            co_return ResetResult::failed;
    }
    auto clearing = clearUnderSyncLease(cancel);
    const ResetResult result = co_await clearing;
    co_return result;
}

QCoro::Task<SignOutCoordinator::ResetResult>
SignOutCoordinator::clearUnderSyncLease(CancellationToken cancel)
{
    QPointer<SignOutCoordinator> self = this;
    auto syncWait = waitForStoreLease(m_store.context().configuration(), StoreLease::syncPurpose,
                                      m_syncLeaseTimeout, cancel);
    // Held until the data is gone: no sync round of any process runs meanwhile.
    Result<StoreLease> syncLease = co_await syncWait;
    // On this exit isResetting stays true and a marker on disk stays in place, so the next launch
    // can try again. A cancel that arrives together with the lease still counts, as nothing has
    // been deleted yet.
    if (!self || !syncLease || cancel.isCancelled())
        co_return ResetResult::failed;
    auto clearing = clearLocalData();
    const ResetResult result = co_await clearing;
    co_return result;
}

QCoro::Task<SignOutCoordinator::ResetResult>
SignOutCoordinator::finishInterruptedSignOut(std::optional<QString> currentUserID,
                                             CancellationToken cancel)
{
    QPointer<SignOutCoordinator> self = this;
    const auto marker = SyncPreferences::readPendingSignOut();
    // An unreadable marker is not taken for a missing one: whose data this is cannot be told, so
    // the reset state is raised and nothing is deleted.
    if (!marker) {
        setResetting(true);
        co_return ResetResult::failed;
    }
    // The outer result says whether the marker could be read, the inner optional whether there is
    // one.
    if (!*marker)
        co_return ResetResult::notNeeded;
    if (currentUserID && **marker == *currentUserID) {
        // The process ended before the identity sign-out: the data still belongs here.
        auto removing = writeUnderLease(
            this, m_store.context(), cancel,
            [] { return SyncPreferences::setPendingSignOut(std::nullopt); }, userWritePatience());
        const Status removed = co_await removing;
        if (removed)
            co_return ResetResult::notNeeded;
        if (self)
            setResetting(true);
        co_return ResetResult::failed;
    }
    // Reached when the marker names another account or nobody is signed in; either way the data
    // has no claim to stay.
    setResetting(true);
    auto clearing = clearUnderSyncLease(cancel);
    const ResetResult result = co_await clearing;
    co_return result;
}

QCoro::Task<SignOutCoordinator::ResetResult> SignOutCoordinator::clearLocalData()
{
    QPointer<SignOutCoordinator> self = this;
    setResetProgress(0);
    // Called on the erasing thread; only the GUI thread touches the coordinator.
    const auto progress = [self](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, total] {
                // Posted updates can arrive after the reset has ended; the isResetting test drops
                // them, so they cannot overwrite the final 0. With no records to delete, total is
                // 0 and the share reads 1.0 instead of dividing by zero.
                if (self && self->m_isResetting)
                    self->setResetProgress(total > 0 ? double(done) / double(total) : 1.0);
            },
            Qt::QueuedConnection);
    };
    auto erasing = LocalDataErase::eraseInBackground(
        m_store.context().configuration(), m_store.images(), m_store.context(), progress);
    const Status erased = co_await erasing;
    if (!self)
        co_return ResetResult::failed;
    if (!erased) {
        qCCritical(log::sync, "local data reset stopped before the end [%s]",
                   describe(erased.error()).constData());
        co_return ResetResult::failed;
    }
    // A second bump, after the one at the start of the reset: work that began while the records
    // were being deleted carries the first value and must be told apart too.
    ++generation;
    SyncProgress::clear(m_progress);
    // Files on disk, each write flushed: off the GUI thread too.
    auto clearing = BackgroundStoreWork::underWriteLease(
        this, m_store.context().configuration(), {}, userWritePatience(), [] {
            // Left-over share copies are temporary files; failing to remove them fails nothing.
            (void)ShareExports::removeAll(ShareExports::root());
            // The owner goes before the marker. If clearing it fails, the marker is still there
            // and the next launch runs the whole reset again; the other way round, a stale owner
            // could remain with nothing to trigger a repair.
            if (Status owner = SyncPreferences::setLocalDataOwner(std::nullopt); !owner)
                return owner;
            return SyncPreferences::setPendingSignOut(std::nullopt);
        });
    const Status cleared = co_await clearing;
    if (!cleared)
        qCCritical(log::sync, "local data reset could not remove its marker [%s]",
                   describe(cleared.error()).constData());
    if (!self || !cleared)
        co_return ResetResult::failed;
    setResetProgress(0);
    setResetting(false);
    co_return ResetResult::cleared;
}

} // namespace pinora
