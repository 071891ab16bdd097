#pragma once

#include "CancellationToken.h"
#include "ModelConfiguration.h"
#include "Result.h"
#include "StoreLease.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace pinora {

// Waits in line for a lease of the store without blocking the thread. A fired token ends
// the wait at once with ECANCELED; `timeout` ends it with EBUSY.
QCoro::Task<Result<StoreLease>> waitForStoreLease(ModelConfiguration configuration, QString purpose,
                                                  std::chrono::milliseconds timeout,
                                                  CancellationToken cancel);

// The store's "write" lease for one write of the sync: taken at once when it is free, else
// waited for in line as above, so another process holding the store never stalls the
// thread. A free lease is taken even after the token fired: answers already got from the
// backend are still worth writing.
QCoro::Task<Result<StoreLease>>
takeWriteLease(ModelConfiguration configuration, CancellationToken cancel,
               std::chrono::milliseconds timeout = std::chrono::seconds(1));

// Runs one write of the sync under the "write" lease taken as above; the write itself
// (change and save) runs without a pause, so no other change slips in between.
QCoro::Task<Status> writeUnderLease(ModelConfiguration configuration, CancellationToken cancel,
                                    std::function<Status()> write);

} // namespace pinora
