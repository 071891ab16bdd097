/*
 * Turns the store's signalling lease wait into an awaitable task that a cancellation token can end
 * early.
 */
#include "LeaseWait.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace pinora {

QCoro::Task<Result<StoreLease>> waitForStoreLease(ModelConfiguration configuration, QString purpose,
                                                  std::chrono::milliseconds timeout,
                                                  CancellationToken cancel)
{
    std::unique_ptr<StoreLeaseWait> wait(StoreLease::wait(configuration, purpose, timeout));
    QPointer<StoreLeaseWait> guard = wait.get();
    const auto registration = cancel.onCancel([guard] {
        if (guard)
            guard->cancel();
    });
    // A wait that is already finished has emitted its signal before, so awaiting it here would
    // never resume.
    if (!wait->isFinished())
        co_await qCoro(wait.get(), &StoreLeaseWait::finished);
    co_return wait->takeResult();
}

} // namespace pinora
