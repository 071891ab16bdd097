#pragma once

#include "CancellationToken.h"
#include "ClipLocalStore.h"
#include "ModelConfiguration.h"
#include "Result.h"

#include <QCoroTask>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>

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

// One connection for a run of store work that belongs together (the pages of a pull), kept
// open from the first piece of work to close() on a thread of its own, where every piece
// runs: each finds the store's pages in the connection's cache and its statements prepared.
// Each write still takes the "write" lease on its own, as write() does, so other processes
// get the store between them; and each piece gets a context of its own over the connection,
// so nothing one leaves in a context is seen by the next. A store kept in memory only is
// worked on at once, as above.
//
// Made, used and destroyed on one thread. Destroying it while work still runs waits for
// that work to end: await close() first.
class HeldConnection {
public:
    explicit HeldConnection(ClipLocalStore& store);
    ~HeldConnection();
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

    QCoro::Task<Status> write(const QObject* owner, CancellationToken cancel,
                              std::chrono::milliseconds patience, Write work);
    QCoro::Task<Status> read(Read work);
    // Closes the connection on its thread; work after this opens it again.
    QCoro::Task<void> close();

private:
    struct Connection;

    ClipLocalStore& m_store;
    std::shared_ptr<Connection> m_connection;
    QThreadPool m_thread;
};

} // namespace BackgroundStoreWork
} // namespace pinora
