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
// Leases: the "sync" lease is always taken before the "write" lease. The reset waits for
// both without blocking the GUI thread; `begin`, `cancel` and the launch path take only the
// "write" lease, which is re-entrant within the process. Nothing here throws: failures come
// back as results and log lines on the sync category.
//
// GUI thread only.
class SignOutCoordinator final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isResetting READ isResetting NOTIFY isResettingChanged)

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
    // Returns once no sync round runs; the reset waits on it before taking the lease.
    void setAwaitSyncCompletion(AwaitSyncCompletion wait)
    {
        m_awaitSyncCompletion = std::move(wait);
    }

    // Marks `userID`'s data as leaving and stops sync activity. False when a reset is
    // already pending or the marker could not be written (then nothing changed).
    bool begin(const QString& userID);
    // Undoes `begin` for `userID`: a marker naming someone else stays.
    void cancel(const QString& userID);
    // Deletes every card, folder and blob file once the running round ended and the
    // "sync" lease is had; `cancel` ends the lease wait early (then `failed`).
    QCoro::Task<ResetResult> resetAfterSignOut(CancellationToken cancel = {});
    // The launch path: keeps the data when the marker names the user still signed in,
    // otherwise deletes it at once, or fails when another process holds the "sync" lease.
    ResetResult finishInterruptedSignOut(const std::optional<QString>& currentUserID);

signals:
    void isResettingChanged();

private:
    void setResetting(bool resetting);
    ResetResult clearLocalData();
    bool deleteLocalContent();
    bool deleteStoreContents();

    ClipLocalStore& m_store;
    DefaultsSuite& m_progress;
    Quiesce m_quiesce;
    AwaitSyncCompletion m_awaitSyncCompletion;
    bool m_isResetting = false;
};

} // namespace pinora
