#include "ImageOrphanCleanup.h"

#include "ClipCard.h"
#include "ImageOwnership.h"
#include "Log.h"
#include "ModelContext.h"
#include "StoreLease.h"
#include "StoreWrite.h"
#include "UuidText.h"

#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace pinora::ImageOrphanCleanup {

namespace {

// Runs `work` on the thread pool; the future finishes with its result.
template <typename Work> auto onThreadPool(Work work) -> QFuture<decltype(work())>
{
    using Value = decltype(work());
    auto promise = std::make_shared<QPromise<Value>>();
    QFuture<Value> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<Value>) {
            work();
        } else {
            promise->addResult(work());
        }
        promise->finish();
    });
    return future;
}

// How often a wait for the "sync" lease asks whether the run was told to stop.
constexpr std::chrono::milliseconds cancelLookStep{50};

QCoro::Task<Result<StoreLease>> waitForSyncLease(const ModelConfiguration& configuration,
                                                 std::chrono::milliseconds timeout,
                                                 const IsCancelled& isCancelled)
{
    std::unique_ptr<StoreLeaseWait> wait(
        StoreLease::wait(configuration, StoreLease::syncPurpose, timeout));
    // A run told to stop does not sit out a sync round: whoever stopped it may be waiting
    // for it to end, the program on its way out among them.
    QTimer watch;
    if (isCancelled) {
        StoreLeaseWait* waiting = wait.get();
        QObject::connect(&watch, &QTimer::timeout, waiting, [waiting, &isCancelled] {
            if (isCancelled())
                waiting->cancel();
        });
        watch.start(cancelLookStep);
    }
    auto finished = qCoro(wait.get(), &StoreLeaseWait::finished);
    co_await finished;
    co_return wait->takeResult();
}

} // namespace

QList<QUuid> candidates(const QList<ImageStore::StoredFile>& files, const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-recentWindow.count());
    QSet<QUuid> all;
    QSet<QUuid> recent;
    for (const ImageStore::StoredFile& file : files) {
        all.insert(file.clipID);
        if (file.modifiedAt.value_or(now) >= cutoff)
            recent.insert(file.clipID);
    }
    QList<std::pair<QString, QUuid>> named;
    for (const QUuid& id : all) {
        if (!recent.contains(id))
            named.append({uuidText(id), id});
    }
    std::sort(named.begin(), named.end());
    QList<QUuid> ids;
    ids.reserve(named.size());
    for (const auto& entry : named)
        ids.append(entry.second);
    return ids;
}

Result<QList<QUuid>> unreferencedIDs(const QList<QUuid>& batch, ModelContext& context)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id.in(batch);
    descriptor.fetchOnly(CardKey::id);
    // A card inserted and not saved yet (its images written first) owns its files too.
    descriptor.includePendingChanges = true;
    const auto cards = context.fetch(descriptor);
    if (!cards)
        return cards.error();

    QSet<QUuid> referenced;
    for (const auto& card : *cards)
        referenced.insert(card->id());
    // A fetch leaves out what the context deleted, but until that deletion is saved the
    // card is still in the store, and a failed save brings it back with its images.
    for (const auto& model : context.deletedModels()) {
        if (const auto card = std::dynamic_pointer_cast<StoredCard>(model);
            card && !card->persistentModelID().isTemporary())
            referenced.insert(card->id());
    }

    QList<QUuid> unreferenced;
    for (const QUuid& id : batch) {
        if (!referenced.contains(id))
            unreferenced.append(id);
    }
    return unreferenced;
}

QCoro::Task<Result<qint64>> run(ImageStore images, ModelContext& context, QDateTime now, int batch,
                                Pause pause, IsCancelled isCancelled,
                                std::chrono::milliseconds syncTimeout)
{
    // The slices would never move on.
    if (batch < 1)
        co_return qint64(0);
    // Files of a folder that is not known to be this store's are no orphans of it: they may
    // be all that is left of a library whose store is gone.
    const Result<ImageOwnership::Standing> standing = ImageOwnership::settle(context, images);
    if (!standing)
        co_return standing.error();
    if (*standing == ImageOwnership::Standing::adopted ||
        *standing == ImageOwnership::Standing::claimed)
        qCInfo(log::maintenance(), "images folder %s: %s", qUtf8Printable(images.dir()),
               ImageOwnership::describe(*standing));
    if (!ImageOwnership::mayClean(*standing)) {
        qCWarning(log::maintenance(), "orphan image cleanup left %s as it is: %s",
                  qUtf8Printable(images.dir()), ImageOwnership::describe(*standing));
        co_return qint64(0);
    }
    // Temporaries inside a co_await expression are not safe with every compiler we build
    // with, so each awaited future is a named local.
    QFuture<QList<ImageStore::StoredFile>> listing =
        onThreadPool([images] { return images.storedFiles(); });
    const QList<ImageStore::StoredFile> files = co_await listing;
    const QList<QUuid> ids = candidates(files, now);
    qint64 removed = 0;
    if (ids.isEmpty())
        co_return removed;

    const ModelConfiguration configuration = context.configuration();
    for (qsizetype start = 0; start < ids.size(); start += batch) {
        if (isCancelled && isCancelled())
            break;
        const QList<QUuid> slice = ids.mid(start, batch);

        QCoro::Task<Result<StoreLease>> leaseWait =
            waitForSyncLease(configuration, syncTimeout, isCancelled);
        Result<StoreLease> syncLease = co_await std::move(leaseWait);
        if (isCancelled && isCancelled())
            break;
        if (!syncLease)
            co_return syncLease.error();
        const Result<QList<QUuid>> orphans =
            StoreWrite::withLock(configuration, [&] { return unreferencedIDs(slice, context); });
        if (!orphans)
            co_return orphans.error();
        if (!orphans->isEmpty()) {
            const QList<QUuid> doomed = *orphans;
            QFuture<void> removal = onThreadPool([images, doomed] {
                for (const QUuid& id : doomed)
                    images.deleteFiles(id);
            });
            co_await removal;
        }
        // Given up before the pause, so that sync rounds of any process get their turn.
        syncLease = posixError(ECANCELED);
        removed += orphans->size();

        co_await pause();
    }
    co_return removed;
}

} // namespace pinora::ImageOrphanCleanup
