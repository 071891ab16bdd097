#include "LocalDataErase.h"

#include "ClipCard.h"
#include "ClipLocalStore.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ModelContext.h"
#include "StoreLease.h"
#include "StoreWrite.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

namespace pinora::LocalDataErase {

namespace {

using Body = std::function<Status()>;
using UnderLease = std::function<Status(const Body&)>;

template <typename Model, typename Key> Result<QList<QUuid>> idsOf(ModelContext& context, Key key)
{
    FetchDescriptor<Model> descriptor;
    descriptor.fetchOnly(key);
    auto found = context.fetch(descriptor);
    if (!found)
        return found.error();
    QList<QUuid> ids;
    ids.reserve(found->size());
    for (const auto& record : std::as_const(*found))
        ids.append(record->id());
    return ids;
}

// Removes one batch of the records named and saves; nothing of a failed batch stays.
template <typename Model, typename Key, typename Remove>
Status eraseBatch(ClipLocalStore& store, Key key, const QList<QUuid>& ids, Remove remove)
{
    FetchDescriptor<Model> descriptor;
    descriptor.predicate = key.in(ids);
    descriptor.fetchOnly(key);
    auto found = store.context().fetch(descriptor);
    if (!found)
        return found.error();
    for (const auto& record : std::as_const(*found)) {
        if (Status removed = remove(record); !removed) {
            store.context().rollback();
            return removed;
        }
    }
    if (Status saved = store.save(); !saved) {
        store.context().rollback();
        return saved;
    }
    return {};
}

// The image files of cards that are no longer in the store: those of the erased cards
// whose batch could not remove them, and any left over from before.
Status removeUnheldImages(ClipLocalStore& store)
{
    auto remaining = idsOf<ClipCard>(store.context(), CardKey::id);
    if (!remaining)
        return remaining.error();
    const QSet<QUuid> held(remaining->begin(), remaining->end());
    QSet<QUuid> done;
    for (const ImageStore::StoredFile& file : store.images().storedFiles()) {
        if (!held.contains(file.clipID) && !done.contains(file.clipID)) {
            store.images().deleteFiles(file.clipID);
            done.insert(file.clipID);
        }
    }
    return {};
}

// One batch under the "write" lease, waited for in line on this (background) thread.
Status underWriteLease(const ModelConfiguration& configuration, const Body& body)
{
    StoreLeaseTicket ticket(configuration, StoreLease::writePurpose);
    auto taken = ticket.take(std::chrono::steady_clock::now() + leasePatience);
    if (!taken)
        return taken.error();
    if (!taken->has_value())
        return posixError(EBUSY, QStringLiteral("the store stayed busy"));
    return StoreWrite::withLease(configuration, std::move(**taken), body);
}

Status eraseThroughOwnConnection(const ModelConfiguration& configuration, const ImageStore& images,
                                 const Progress& progress)
{
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        return container.error();
    ModelContext context(*container);
    return erase(context, images,
                 [&](const Body& body) { return underWriteLease(configuration, body); }, progress);
}

} // namespace

Status erase(ModelContext& context, const ImageStore& images, const UnderLease& underLease,
             const Progress& progress)
{
    ClipLocalStore store(context, images);
    // What the store holds now is what goes; ids only, never the bodies.
    auto cards = idsOf<ClipCard>(context, CardKey::id);
    if (!cards)
        return cards.error();
    auto folders = idsOf<Folder>(context, FolderKey::id);
    if (!folders)
        return folders.error();
    const qint64 total = cards->size() + folders->size();
    qint64 done = 0;
    if (progress)
        progress(done, total);
    // Cards first, so that a folder's deletion has no cards left to look through.
    for (qsizetype first = 0; first < cards->size(); first += batchSize) {
        const QList<QUuid> batch = cards->mid(first, batchSize);
        Status erased = underLease([&] {
            return eraseBatch<ClipCard>(store, CardKey::id, batch,
                                        [&](const std::shared_ptr<ClipCard>& card) {
                                            store.deleteClip(card);
                                            return Status();
                                        });
        });
        if (!erased)
            return erased;
        done += batch.size();
        if (progress)
            progress(done, total);
    }
    for (qsizetype first = 0; first < folders->size(); first += batchSize) {
        const QList<QUuid> batch = folders->mid(first, batchSize);
        Status erased = underLease([&] {
            return eraseBatch<Folder>(store, FolderKey::id, batch,
                                      [&](const std::shared_ptr<Folder>& folder) {
                                          return store.deleteFolder(folder);
                                      });
        });
        if (!erased)
            return erased;
        done += batch.size();
        if (progress)
            progress(done, total);
    }
    return underLease([&] { return removeUnheldImages(store); });
}

QCoro::Task<Status> eraseInBackground(ModelConfiguration configuration, ImageStore images,
                                      ModelContext& inMemory, Progress progress)
{
    if (configuration.isStoredInMemoryOnly)
        co_return erase(
            inMemory, images, [](const Body& body) { return body(); }, progress);
    auto erasing = QtConcurrent::run([configuration, images, progress] {
        return eraseThroughOwnConnection(configuration, images, progress);
    });
    Status erased = co_await erasing;
    co_return erased;
}

} // namespace pinora::LocalDataErase
