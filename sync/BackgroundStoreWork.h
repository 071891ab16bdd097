#pragma once

#include "CancellationToken.h"
#include "ClipLocalStore.h"
#include "ModelConfiguration.h"
#include "Result.h"

#include <QCoroTask>

#include <chrono>
#include <functional>

class QObject;

namespace pinora {

class ModelContext;

// Store work of a sync step that the GUI thread only waits for: it runs on a thread of the
// pool, through a connection opened for it alone (nothing of the store stays open in the
// background, where it would keep the store files from being replaced), and the views
// learn of a write through the save it announces. The work runs on that thread, so it takes
// what it needs by value and hands its findings back through what it captured; its objects
// leave with its connection.
//
// A store kept in memory only cannot be reached from another connection: there the work
// runs at once on the store given, on the calling thread.
namespace BackgroundStoreWork {

using Body = std::function<Status()>;
using Write = std::function<Status(ClipLocalStore& store)>;
using Read = std::function<Status(ModelContext& context)>;

// One write under the "write" lease, waited for in line without blocking the calling
// thread for up to `patience`; the write itself holds the lease from its first change to
// its save. When `owner` (may be null) went away while the lease was waited for, nothing
// runs (ECANCELED).
QCoro::Task<Status> write(const QObject* owner, ClipLocalStore& store, CancellationToken cancel,
                          std::chrono::milliseconds patience, Write work);

// The same for work on the store's companion files (markers, exports), which opens no
// connection; it runs on the pool for a store in memory too.
QCoro::Task<Status> underWriteLease(const QObject* owner, ModelConfiguration configuration,
                                    CancellationToken cancel, std::chrono::milliseconds patience,
                                    Body work);

// One read, without a lease: what the store held when it ran.
QCoro::Task<Status> read(ModelContext& context, Read work);

} // namespace BackgroundStoreWork
} // namespace pinora
