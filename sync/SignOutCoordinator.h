#pragma once

#include "CancellationToken.h"
#include "ClipLocalStore.h"
#include "StoreLease.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace pinora {

class DefaultsSuite;

// Empties the local store when its account leaves: after a sign-out, when another account
// signs in, and at launch when a sign-out was interrupted. The marker file
// "sync.pendingSignOutUserID" names the account whose data is leaving from `begin` until
// the data is gone (or the sign-out is cancelled), so a process that dies halfway finishes
// the job at its next launch and token requests are refused meanwhile.
//
// Leases: the "sync" lease is always taken before the "write" lease, and the GUI thread
// never waits for either: `begin` and `cancel` wait in line for the "write" lease (taken at
// once when it is free, so they finish before returning then); the reset and the launch
// path wait for the "sync" lease and hold it until the data is gone. The data itself is
// deleted off the GUI thread, through a connection of its own, in batches that each take
// the "write" lease (see LocalDataErase); the views follow the saves of the batches and
// `resetProgress` tells how far it got. `isResetting` stays true until everything is gone
// and the marker removed. Nothing here throws: failures come back as results and log
// lines on the sync category.
//
// GUI thread only.
class SignOutCoordinator final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isResetting READ isResetting NOTIFY isResettingChanged)
    Q_PROPERTY(double resetProgress READ resetProgress NOTIFY resetProgressChanged)

public:
    enum class ResetResult { notNeeded, cleared, failed };

    using Quiesce = std::function<void()>;
    using AwaitSyncCompletion = std::function<QCoro::Task<void>()>;

    static constexpr std::chrono::milliseconds syncLeaseTimeout{10'000};

    // `progress` is the preferences suite holding the pull cursor and the last success.
    SignOutCoordinator(ClipLocalStore& store, DefaultsSuite& progress, Quiesce quiesce,
                       QObject* parent = nullptr);

    // Bumped whenever a reset begins and when the store contents are gone, so work that
    // waited across a reset can tell and drop its result.
    static quint64 resetGeneration();

    bool isResetting() const { return m_isResetting; }
    // The share of the records a running reset has deleted, 0 to 1; 0 when none runs.
    double resetProgress() const { return m_resetProgress; }
    // Returns once no sync round runs; the reset waits on it before taking the lease.
    void setAwaitSyncCompletion(AwaitSyncCompletion wait)
    {
        m_awaitSyncCompletion = std::move(wait);
    }

    // Marks `userID`'s data as leaving and stops sync activity. False when a reset is
    // already pending, or the "write" lease or the marker could not be had (then nothing
    // changed).
    QCoro::Task<bool> begin(QString userID);
    // Undoes `begin` for `userID`: a marker naming someone else stays.
    QCoro::Task<void> cancel(QString userID);
    // Deletes every card, folder and blob file once the running round ended and the
    // "sync" lease is had; `cancel` ends the lease wait early (then `failed`).
    QCoro::Task<ResetResult> resetAfterSignOut(CancellationToken cancel = {});
    // The launch path: keeps the data when the marker names the user still signed in,
    // otherwise deletes it as a reset does, once the "sync" lease is had (`failed` when it
    // stays busy past syncLeaseTimeout or `cancel` fires).
    QCoro::Task<ResetResult> finishInterruptedSignOut(std::optional<QString> currentUserID,
                                                      CancellationToken cancel = {});

    // How long the reset waits for the "sync" lease; tests shorten it.
    void setSyncLeaseTimeout(std::chrono::milliseconds timeout) { m_syncLeaseTimeout = timeout; }

signals:
    void isResettingChanged();
    void resetProgressChanged();

private:
    void setResetting(bool resetting);
    void setResetProgress(double progress);
    // Waits for the "sync" lease and clears the data under it.
    QCoro::Task<ResetResult> clearUnderSyncLease(CancellationToken cancel);
    // Under the held "sync" lease: deletes the data, then the marker and the owner.
    QCoro::Task<ResetResult> clearLocalData();
    // Writes the marker under the "write" lease, waited for without blocking.
    QCoro::Task<Status> writeMarker(std::function<Status()> write);

    ClipLocalStore& m_store;
    DefaultsSuite& m_progress;
    Quiesce m_quiesce;
    AwaitSyncCompletion m_awaitSyncCompletion;
    bool m_isResetting = false;
    double m_resetProgress = 0;
    std::chrono::milliseconds m_syncLeaseTimeout = syncLeaseTimeout;
};

} // namespace pinora
