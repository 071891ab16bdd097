/*
 * Gets the store's "write" lease without blocking the calling thread and runs writes under it.
 * `takeWriteLease` tries for a free lease first and falls back to `waitForStoreLease`, a coroutine
 * suspended until the wait finishes. `writeUnderLease` then runs the write on the calling thread,
 * while `underWriteLeaseOnPool` moves the lease into a pool task. `writeApart` builds on the
 * latter: the task opens its own container and fills a shared `SavedApart`, which the coroutine
 * announces after the task ends. Since callers, owners and contexts can vanish during a wait, each
 * path copies the configuration first and checks its guards after.
 */
#include "LeaseWait.h"

#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "StoreWrite.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <atomic>
#include <cerrno>
#include <memory>

namespace pinora {
namespace {

// Held in milliseconds, so 30 seconds is stored as 30000. Atomic, so it can be read and set from
// different threads without a lock.
std::atomic<qint64> userPatienceMs{std::chrono::milliseconds(std::chrono::seconds(30)).count()};

// Past this many cards a write apart hands the lists none: reading them and placing them one
// by one would cost the window more than the lists' own reading in the background.
constexpr qsizetype listedCardsAtMost = 100;

// What the saves of one write apart changed, gathered on the pool's thread and told on the
// GUI thread once the write is over.
struct SavedApart {
    // Adds up over all saves of the write: a card inserted by one save and updated by the next is
    // in both lists here, but once in `cardIDs`.
    SavedChanges changes;
    QList<QUuid> cardIDs;
    QList<std::shared_ptr<ModelObject>> written;

    // Follows the saves of `own`, the write's context, for as long as it lives.
    void follow(ModelContext& own)
    {
        // Without a receiver object the slot runs directly in the saving thread. The connection
        // ends with `own`, so this object has to outlive `own`.
        QObject::connect(&own, &ModelContext::didSave, [this, &own](const SavedChanges& saved) {
            changes.inserted += saved.inserted;
            changes.updated += saved.updated;
            changes.deleted += saved.deleted;
            changes.connection = saved.connection;
            // The ids are asked while the saved objects are sure to be registered: a write
            // lets go of its objects when it ends.
            for (const auto* list : {&saved.inserted, &saved.updated}) {
                for (const PersistentIdentifier& id : *list) {
                    if (id.entity != Entity::card)
                        continue;
                    const auto card = own.registeredModel<ClipCard>(id);
                    if (card && !cardIDs.contains(card->id()))
                        cardIDs.append(card->id());
                }
            }
        });
    }

    // The cards saved, as lists show them, read through a context that is gone by the time
    // they reach the GUI thread, so that none holds a body or is registered anywhere.
    void readWritten(ModelContext& own)
    {
        // With 100 cards they are read back; with 101 `written` stays empty, though `changes`
        // still names them all.
        if (cardIDs.isEmpty() || cardIDs.size() > listedCardsAtMost)
            return;
        ModelContext lister(own.container());
        auto cards = ClipQueries::cardsWithoutBodies(lister, cardIDs);
        // A failed read back only leaves `written` empty; the write's own status is not affected.
        if (!cards)
            return;
        for (auto& card : *cards)
            written.append(std::move(card));
    }
};

} // namespace

// Everything is taken by value, because the caller's arguments may be gone while the coroutine is
// suspended.
QCoro::Task<Result<StoreLease>> waitForStoreLease(ModelConfiguration configuration, QString purpose,
                                                  std::chrono::milliseconds timeout,
                                                  CancellationToken cancel)
{
    std::unique_ptr<StoreLeaseWait> wait(StoreLease::wait(configuration, purpose, timeout));
    QPointer<StoreLeaseWait> guard = wait.get();
    // The callback holds a guarded pointer, so a token that fires after the wait is destroyed does
    // nothing. `registration` is declared after `wait` and is therefore destroyed before it.
    const auto registration = cancel.onCancel([guard] {
        if (guard)
            guard->cancel();
    });
    // A wait that is already over has emitted `finished` before anyone listened; awaiting the
    // signal then would never resume.
    if (!wait->isFinished()) {
        auto finished = qCoro(wait.get(), &StoreLeaseWait::finished);
        co_await finished;
    }
    co_return wait->takeResult();
}

QCoro::Task<Result<StoreLease>> takeWriteLease(ModelConfiguration configuration,
                                               CancellationToken cancel,
                                               std::chrono::milliseconds timeout)
{
    // Three outcomes: an error ends the attempt, a lease is returned at once, and an empty
    // optional means it has to be waited for.
    Result<std::optional<StoreLease>> free =
        StoreLease::acquire(configuration, StoreLease::writePurpose);
    if (!free)
        co_return free.error();
    if (free->has_value())
        co_return std::move(**free);
    // Checked after the attempt above, so a fired token prevents the waiting but not the use of a
    // free lease.
    if (cancel.isCancelled())
        co_return posixError(ECANCELED);
    auto waiting = waitForStoreLease(configuration, StoreLease::writePurpose, timeout, cancel);
    Result<StoreLease> lease = co_await waiting;
    co_return lease;
}

std::chrono::milliseconds userWritePatience()
{
    return std::chrono::milliseconds(userPatienceMs.load());
}

void setUserWritePatience(std::chrono::milliseconds patience)
{
    // Applies to writes started from now on; one already waiting keeps the timeout it was given.
    userPatienceMs.store(patience.count());
}

QCoro::Task<Status> writeUnderLease(const QObject* owner, ModelContext& context,
                                    CancellationToken cancel, std::function<Status()> write,
                                    std::chrono::milliseconds timeout)
{
    // Noted before the wait, since afterwards a null `ownerAlive` could mean either that there was
    // no owner or that it was destroyed.
    const bool owned = owner != nullptr;
    QPointer<const QObject> ownerAlive = owner;
    QPointer<ModelContext> contextAlive = &context;
    const ModelConfiguration configuration = context.configuration();
    auto taking = takeWriteLease(configuration, cancel, timeout);
    Result<StoreLease> lease = co_await taking;
    if (!lease)
        co_return lease.error();
    // Nothing suspends between this check and the end of the write, so on this thread the context
    // and owner cannot go away in between.
    if (!contextAlive || (owned && !ownerAlive))
        co_return posixError(ECANCELED);
    co_return StoreWrite::withLease(configuration, std::move(*lease), write);
}

QCoro::Task<Status> userWrite(const QObject* owner, ModelContext& context,
                              std::function<Status()> write)
{
    // The empty token leaves the patience, read here as the write starts, as the bound on the
    // wait.
    auto writing = writeUnderLease(owner, context, {}, std::move(write), userWritePatience());
    Status written = co_await writing;
    co_return written;
}

QCoro::Task<Status> underWriteLeaseOnPool(const QObject* owner, ModelConfiguration configuration,
                                          CancellationToken cancel,
                                          std::chrono::milliseconds timeout,
                                          std::function<Status()> work, QThreadPool* pool)
{
    const bool owned = owner != nullptr;
    QPointer<const QObject> ownerAlive = owner;
    auto taking = takeWriteLease(configuration, cancel, timeout);
    Result<StoreLease> lease = co_await taking;
    if (!lease)
        co_return lease.error();
    // The last look at the owner: once the work is queued, it runs even if the owner goes away.
    if (owned && !ownerAlive)
        co_return posixError(ECANCELED);
    // The lambda's captures are const when it runs, so a lease captured directly could not be
    // moved from; through the pointer it can.
    auto held = std::make_shared<StoreLease>(std::move(*lease));
    auto running = QtConcurrent::run(
        pool ? pool : QThreadPool::globalInstance(), [configuration, held, work]() -> Status {
            return StoreWrite::withLease(configuration, std::move(*held), work);
        });
    const Status done = co_await running;
    co_return done;
}

QCoro::Task<Status> userWriteApart(const QObject* owner, ModelContext& context,
                                   std::function<Status(ModelContext& own)> write)
{
    auto writing = writeApart(owner, context, {}, userWritePatience(), std::move(write));
    const Status written = co_await writing;
    co_return written;
}

QCoro::Task<Status> writeApart(const QObject* owner, ModelContext& context,
                               CancellationToken cancel, std::chrono::milliseconds timeout,
                               std::function<Status(ModelContext& own)> write)
{
    const ModelConfiguration configuration = context.configuration();
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty()) {
        // Capturing by reference works because `write` lives in this coroutine's frame until the
        // await returns, and `writeUnderLease` checks that the context still exists before calling
        // the lambda.
        auto writing = writeUnderLease(
            owner, context, cancel, [&context, &write] { return write(context); }, timeout);
        const Status written = co_await writing;
        co_return written;
    }
    // Filled by the pool task while this coroutine is suspended and read after it has finished, so
    // the two never touch it at the same time and no lock is needed.
    auto saved = std::make_shared<SavedApart>();
    auto writing = underWriteLeaseOnPool(owner, configuration, cancel, timeout,
                                         [configuration, write, saved]() -> Status {
                                             auto container =
                                                 ClipStore::openContainer(configuration);
                                             if (!container)
                                                 return container.error();
                                             ModelContext own(*container);
                                             // Has to come before the write, or its saves would go
                                             // unrecorded.
                                             saved->follow(own);
                                             const Status status = write(own);
                                             // Runs even when `status` is an error, as an earlier
                                             // save of the same write may have succeeded. The
                                             // lease is still held here.
                                             saved->readWritten(own);
                                             return status;
                                         });
    const Status written = co_await writing;
    // The lists of this process show what was saved before the caller goes on, whether the
    // write then failed or not.
    if (!saved->changes.isUnknown())
        emit SaveNotifications::instance().didSaveApart(configuration.url, saved->changes,
                                                        saved->written);
    co_return written;
}

} // namespace pinora
