#pragma once

#include "APIError.h"
#include "CancellationToken.h"
#include "ClipLocalStore.h"
#include "SyncPuller.h"
#include "SyncPusher.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace pinora {

class DefaultsSuite;

// One pass of a sync round: a catch-up pull when the last complete pull is missing or
// older than 25 days, the push of local changes, then the pull of the server's changes.
// It ends with one code (none when clean) and whether a retry round is wanted. Only
// "maintenance_mode" ends a pass early; a failed catch-up pull leaves no trace when the
// push and the pull then succeed. When push and pull both fail, the pull's code is the
// pass's.
//
// GUI thread only, while the round holds the store's "sync" lease.
class SyncPass final {
public:
    static constexpr qint64 catchUpAge = 2'160'000;

    // Work around the pass that other parts of the sync provide; each may be left empty.
    struct Hooks {
        // A pass begins (the per-pass budget of deferred text fetches starts anew).
        std::function<void()> passBegins;
        // After a successful pull: fetch texts still waiting for their blobs.
        std::function<QCoro::Task<void>(CancellationToken)> fillDeferredText;
        // Whether a card may be pushed now (see SyncPusher).
        SyncPusher::PrepareForPush prepareForPush;
    };

    SyncPass(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
             DefaultsSuite& progress, std::function<void(const APIError&)> onMaintenance,
             QString deviceID);

    void setHooks(Hooks hooks);
    // The current time; tests set their own. The puller follows it.
    void setNow(std::function<QDateTime()> now);

    SyncPuller& puller() { return *m_puller; }
    SyncPusher& pusher() { return *m_pusher; }

    QCoro::Task<SyncStepResult> run(CancellationToken cancel);
    QCoro::Task<SyncStepResult> pullStep(QString label, CancellationToken cancel);

private:
    bool needsCatchUp() const;

    DefaultsSuite& m_progress;
    std::unique_ptr<SyncPuller> m_puller;
    std::unique_ptr<SyncPusher> m_pusher;
    Hooks m_hooks;
    std::function<QDateTime()> m_now;
};

} // namespace pinora
