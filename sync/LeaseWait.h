#pragma once

#include "CancellationToken.h"
#include "ModelConfiguration.h"
#include "Result.h"
#include "StoreLease.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace pinora {

class ModelContext;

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

// Runs one write of the sync on `context`'s store under the "write" lease taken as above;
// the write itself (change and save) runs without a pause, so no other change slips in
// between. When the context, or `owner` (the object whose members the write uses; may be
// null), went away while the lease was waited for, the write does not run (ECANCELED).
QCoro::Task<Status> writeUnderLease(const QObject* owner, ModelContext& context,
                                    CancellationToken cancel, std::function<Status()> write);

} // namespace pinora
