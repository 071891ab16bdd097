/*
 * Obtains the store's write lease inside a coroutine, suspending instead of blocking while the
 * wait is unfinished.
 */
#include "WriteLeaseWait.h"

#include "ModelConfiguration.h"
#include "NextSignal.h"

#include <memory>

namespace pinora {

QCoro::Task<Result<StoreLease>> waitForWriteLease(ModelConfiguration configuration,
                                                  std::chrono::milliseconds timeout)
{
    std::unique_ptr<StoreLeaseWait> wait(
        StoreLease::wait(configuration, StoreLease::writePurpose, timeout));
    // Awaiting a wait that has already finished could suspend forever, since its signal may have
    // passed.
    if (!wait->isFinished()) {
        http::NextSignal finished(wait.get(), &StoreLeaseWait::finished);
        co_await finished;
    }
    co_return wait->takeResult();
}

} // namespace pinora
