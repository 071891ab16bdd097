#pragma once

#include "Result.h"
#include "StoreLease.h"

#include <QCoroTask>

#include <chrono>

namespace pinora {

struct ModelConfiguration;

// Waits in line for the store's "write" lease while the GUI thread goes on, for writes
// from the main window that another process may hold up for as long as a second. The
// caller then writes with StoreWrite::withLease; a wait that runs out gives EBUSY.
QCoro::Task<Result<StoreLease>>
waitForWriteLease(ModelConfiguration configuration,
                  std::chrono::milliseconds timeout = std::chrono::seconds(1));

} // namespace pinora
