#include "LocalDataErase.h"

#include "ClipCard.h"
#include "ClipLocalStore.h"
#include "ClipStore.h"
#include "Folder.h"
#include "LocalFiles.h"
#include "ModelContext.h"
#include "StoreLease.h"
#include "StoreWrite.h"
#include "UuidText.h"

#include <QCoroFuture>
#include <QDir>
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

// The cards an erase takes out, written before the first of them goes: a run that ends
// between a batch's save and the removal of its files leaves files that no card names any
// more, and the next run learns here that they were the erased cards' own. Hidden, so no
// listing of images sees it; one identifier a line.
QString journalPath(const ImageStore& images)
{
    return QDir(images.dir()).filePath(QStringLiteral(".erasing"));
}

// A journal longer than this is no journal of ours (a million cards take 37 MB).
constexpr qint64 journalLimit = 64 * 1024 * 1024;

Result<QList<QUuid>> readJournal(const ImageStore& images)
{
    Result<std::optional<QByteArray>> bytes =
        LocalFiles::readWhole(journalPath(images), journalLimit);
    if (!bytes)
        return bytes.error();
    QList<QUuid> ids;
    if (!*bytes)
        return ids;
    for (const QByteArray& line : (*bytes)->split('\n')) {
        if (const std::optional<QUuid> id = parseUuid(QString::fromLatin1(line)))
            ids.append(*id);
    }
    return ids;
}

// The cards of this run and those an earlier run that did not finish had named.
Result<QList<QUuid>> journalled(const ImageStore& images, const QList<QUuid>& cards)
{
    Result<QList<QUuid>> earlier = readJournal(images);
    if (!earlier)
        return earlier.error();
    QSet<QUuid> seen(earlier->begin(), earlier->end());
    QList<QUuid> all = std::move(*earlier);
    for (const QUuid& id : cards) {
        if (!seen.contains(id)) {
            seen.insert(id);
            all.append(id);
        }
    }
    if (all.isEmpty())
        return all;
    QByteArray text;
    text.reserve(all.size() * 37);
    for (const QUuid& id : std::as_const(all))
        text += uuidText(id).toLatin1() + '\n';
    QDir().mkpath(images.dir());
    if (Status written = LocalFiles::writeAtomically(journalPath(images), text); !written)
        return written.error();
    return all;
}

// The image files of the erased cards that their batches could not remove. Only files named
// after a card this erase took out go: the folder may also hold the images of a library whose
// store was lost, which nothing here can tell from orphans, and files another process has
// just written for a card it is about to save.
Status removeErasedCardsImages(ClipLocalStore& store, const QList<QUuid>& erased)
{
    // Cards saved after the erase began stay, with their files, even under an id it erased.
    auto remaining = idsOf<ClipCard>(store.context(), CardKey::id);
    if (!remaining)
        return remaining.error();
    const QSet<QUuid> held(remaining->begin(), remaining->end());
    for (const QUuid& id : erased) {
        if (!held.contains(id))
            store.images().deleteFiles(id);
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
    // A library that went missing is not erased into a new, empty one: the next start would
    // take that for the user's library.
    auto container = ClipStore::openContainer(configuration);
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
    // Named before any of them goes; without the record no card is erased.
    auto erased = journalled(images, *cards);
    if (!erased)
        return erased.error();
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
    Status removed = underLease([&] { return removeErasedCardsImages(store, *erased); });
    if (!removed)
        return removed;
    // Done: a later erase has nothing of this one to finish.
    if (!LocalFiles::removeTree(journalPath(images))) {
        const int failure = errno != 0 ? errno : EIO;
        return posixError(failure, QStringLiteral("the list of erased cards stayed"));
    }
    return {};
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
