/*
 * Turns the signal-based lease wait into an awaitable result, keeping the wait object alive in the
 * coroutine frame until its result is taken.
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
    // A wait that has already finished is not awaited, since its signal may have fired before
    // anyone listened.
    if (!wait->isFinished())
        co_await http::NextSignal(wait.get(), &StoreLeaseWait::finished);
    co_return wait->takeResult();
}

} // namespace pinora
