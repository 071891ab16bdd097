#pragma once

#include "ImageStore.h"
#include "ModelConfiguration.h"
#include "Result.h"

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace pinora {

class ModelContext;

// Deletes the cards and folders a store holds when the erase begins, with their image
// files, a batch at a time: each batch is one save under the store's "write" lease, taken
// for that batch alone, so other writers (the widget, a capture in another process) go on
// between two batches instead of waiting for the whole library. Cards saved after the
// erase began are kept, as they would have been after a deletion in one go. The erase
// removes the image files of the cards it erased and no other file of the images folder:
// what else lies there (the images of a lost library, a file written for a card not saved
// yet) is for the orphan clean-up, which asks first whose folder it is.
//
// A failed batch stops the erase: what earlier batches deleted stays deleted, the rest
// stays as it was, and running the erase again finishes the job. The cards to erase are
// written down in the images folder before the first goes, so that a run that ends between
// a batch's save and the removal of its files leaves the next run knowing whose files those
// were; a record that cannot be written stops the erase before it starts.
namespace LocalDataErase {

inline constexpr qsizetype batchSize = 500;
// How long one batch waits in line for the "write" lease off the GUI thread.
inline constexpr std::chrono::seconds leasePatience{30};

// Records handled so far and in all; called after every batch, on the erasing thread.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Erases through `context` on the calling thread; each batch runs inside `underLease`.
Status erase(ModelContext& context, const ImageStore& images,
             const std::function<Status(const std::function<Status()>&)>& underLease,
             const Progress& progress);

// Erases the store of `configuration` on a thread of the pool, through a connection of its
// own; the GUI thread only learns of the batches through the saves they announce. A store
// kept in memory only cannot be reached from another connection: `inMemory` is erased on
// the calling thread instead, without leases.
QCoro::Task<Status> eraseInBackground(ModelConfiguration configuration, ImageStore images,
                                      ModelContext& inMemory, Progress progress);

} // namespace LocalDataErase
} // namespace pinora
