#pragma once

#include "CancellationToken.h"
#include "ModelConfiguration.h"
#include "Result.h"
#include "StoreLease.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace pinora {

// How long a write waits in line for the "write" lease, as StoreWrite::withLock does.
inline constexpr std::chrono::milliseconds writeLeasePatience{1000};

// Waits in line for a lease of the store without blocking the thread. A fired token ends
// the wait at once with ECANCELED; `timeout` ends it with EBUSY.
QCoro::Task<Result<StoreLease>> waitForStoreLease(ModelConfiguration configuration, QString purpose,
                                                  std::chrono::milliseconds timeout,
                                                  CancellationToken cancel);

} // namespace pinora
