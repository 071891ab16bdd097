#pragma once

#include "ImageStore.h"
#include "Result.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace pinora {

class ModelContext;

// Removes image files that no card refers to any more: files written for a card whose
// save never happened, and files a store reset could not remove. A card refers to the
// files named after its id, also while it is soft-deleted; only once the card's record
// has left the store do its files go. Files modified within the recent window are never
// touched, since a card may be about to be saved for them.
//
// Only a folder that is the store's (see ImageOwnership, which a run asks first and which may
// mark the folder) loses files: in any other the run removes nothing, returns 0 and logs
// under "maintenance" why it left the folder as it is.
//
// The work goes in batches of card ids, each under the store's "sync" lease (so that no
// batch overlaps a sync round or the sign-out wipe) with the "write" lease taken inside
// it only for the card lookup. Both are given up before the pause that follows every
// batch, so other processes get their turn. Directory listing and file removal run on
// the thread pool. Nothing is kept between runs: files a run did not reach are found again
// by the next one.
namespace ImageOrphanCleanup {

inline constexpr std::chrono::seconds recentWindow{600};
// The batch size the program runs with.
inline constexpr int batchSize = 200;
// How long a batch waits for a sync round to give up the "sync" lease.
inline constexpr std::chrono::milliseconds syncLeaseTimeout{10000};

// Awaited after every batch, the last one included.
using Pause = std::function<QCoro::Task<>()>;
// Asked before every batch and while a batch waits for a sync round; a run told to stop
// returns what it has removed so far.
using IsCancelled = std::function<bool()>;

// Removes the files of every unreferenced card and returns the number of card ids whose
// files went (a removal that fails still counts). Run it on the thread of `context`, which
// must outlive the run; a `batch` below 1 does nothing. Errors of the lease wait (posix EBUSY
// after the timeout), of the "write" lease and of the lookup end the run at that batch:
// the batches before it stay done.
QCoro::Task<Result<qint64>> run(ImageStore images, ModelContext& context, QDateTime now, int batch,
                                Pause pause, IsCancelled isCancelled = {},
                                std::chrono::milliseconds syncTimeout = syncLeaseTimeout);

// The card ids of the files that may go: those with no file modified at or after
// `now - recentWindow` (a file without a date counts as modified now), in ascending order
// of their upper-case text.
QList<QUuid> candidates(const QList<ImageStore::StoredFile>& files, const QDateTime& now);

// Those of `batch` for which the store holds no card, in the batch's order. A card whose
// deletion `context` has not saved yet is still in the store, and so is one it inserted
// and has not saved yet.
Result<QList<QUuid>> unreferencedIDs(const QList<QUuid>& batch, ModelContext& context);

} // namespace ImageOrphanCleanup
} // namespace pinora
