#include "SyncPass.h"

#include "Log.h"
#include "SyncErrorCode.h"
#include "SyncProgress.h"

#include <cmath>

namespace pinora {

SyncPass::SyncPass(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
                   DefaultsSuite& progress, std::function<void(const APIError&)> onMaintenance,
                   QString deviceID)
    : m_progress(progress), m_puller(std::make_unique<SyncPuller>(store, transport, progress)),
      m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    m_puller->onMaintenance = onMaintenance;
    m_pusher = std::make_unique<SyncPusher>(store, transport, *m_puller, std::move(onMaintenance),
                                            progress, std::move(deviceID));
}

void SyncPass::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
    m_pusher->setPrepareForPush(m_hooks.prepareForPush);
}

void SyncPass::setNow(std::function<QDateTime()> now)
{
    m_now = now;
    m_puller->now = std::move(now);
}

bool SyncPass::needsCatchUp() const
{
    const auto last = SyncProgress::lastSuccessfulSyncDate(m_progress);
    if (!last || !last->isValid())
        return true;
    // A date in the future counts as recent.
    return last->msecsTo(m_now()) > catchUpAge * 1000;
}

QCoro::Task<SyncStepResult> SyncPass::run(CancellationToken cancel)
{
    if (m_hooks.passBegins)
        m_hooks.passBegins();
    if (needsCatchUp()) {
        auto catchingUp = pullStep(QStringLiteral("pull (before push)"), cancel);
        const SyncStepResult caughtUp = co_await catchingUp;
        if (isPassStopCode(caughtUp.code))
            co_return SyncStepResult{caughtUp.code, false};
        if (cancel.isCancelled())
            co_return SyncStepResult{SyncErrorCodes::cancelled, false};
    }
    // The push's own answers may bring a folder's deletion too, and the cards it keeps as
    // new ones were not among the changes it set out to send.
    const qsizetype keptBefore = m_puller->keptCards().cards.size();
    auto pushing = m_pusher->push(cancel);
    const SyncStepResult pushed = co_await pushing;
    if (isPassStopCode(pushed.code))
        co_return pushed;
    if (cancel.isCancelled())
        co_return SyncStepResult{SyncErrorCodes::cancelled, false};
    auto pulling = pullStep(QStringLiteral("pull"), cancel);
    const SyncStepResult pulled = co_await pulling;
    SyncStepResult lastPush = pushed;
    // Cards this device kept from a folder the server deleted, in the push or the pull,
    // wait in their new folder: they go out now rather than with whatever change comes
    // next. What this push meets stands for the local changes in place of the first one's.
    if (m_puller->keptCards().cards.size() > keptBefore && !cancel.isCancelled()) {
        auto pushingKept = m_pusher->push(cancel);
        lastPush = co_await pushingKept;
        if (isPassStopCode(lastPush.code))
            co_return lastPush;
    }
    const SyncStepResult result{pulled.code ? pulled.code : lastPush.code,
                                lastPush.retry || pulled.retry};
    if (result.code)
        qCInfo(log::sync, "sync finished with error code %s", qUtf8Printable(*result.code));
    else
        qCInfo(log::sync, "sync finished");
    co_return result;
}

QCoro::Task<SyncStepResult> SyncPass::pullStep(QString label, CancellationToken cancel)
{
    auto pulling = m_puller->pull(cancel);
    const BackendResult<void> pulled = co_await pulling;
    if (cancel.isCancelled())
        co_return SyncStepResult{SyncErrorCodes::cancelled, false};
    if (pulled) {
        if (m_hooks.fillDeferredText) {
            const auto fill = m_hooks.fillDeferredText;
            auto filling = fill(cancel);
            co_await filling;
        }
        co_return SyncStepResult{};
    }
    if (const APIError* api = pulled.error().api()) {
        if (api->code == APIError::maintenanceCode) {
            if (m_puller->onMaintenance)
                m_puller->onMaintenance(*api);
            co_return SyncStepResult{api->code, false};
        }
        co_return SyncStepResult{api->code,
                                 api->httpStatus >= 500 || isRetryableSyncErrorCode(api->code)};
    }
    const QString code = logSyncStepFailure(pulled.error(), label);
    co_return SyncStepResult{code, isRetryableSyncErrorCode(code)};
}

} // namespace pinora
