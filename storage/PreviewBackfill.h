#pragma once

#include "Result.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>

namespace pinora {

class ModelContext;

// Gives a preview to cards stored without one (empty previewText, some content), in the
// background of the running program: batches of identifiers, written in chunks of at most
// 2 MiB of content under the store's "write" lease, with a pause between chunks and
// between batches so that the GUI thread stays responsive and other writers get their
// turn at the lease.
namespace ClipPreviewBackfill {

// The batch size the program runs with.
inline constexpr int batchSize = 25;

// Awaited between chunks and between batches; the program sleeps a few milliseconds.
using Pause = std::function<QCoro::Task<>()>;
// Asked at the start of every batch; a run told to stop ends without error.
using IsCancelled = std::function<bool()>;

// Fills the previews of every card that needs one and returns how many got one. Only the
// container of `context` is used, through short-lived contexts of its own; the run keeps
// the container open, so the context may go away meanwhile. Call it on the thread that
// owns the container. Cards whose content gives no preview are passed over and not looked
// at again in this run. The first fetch, lease or save error ends the run; the chunks
// saved before it stay saved. A `batch` below 1 does nothing.
QCoro::Task<Result<qint64>> run(ModelContext& context, int batch, Pause pause,
                                IsCancelled isCancelled = {});

} // namespace ClipPreviewBackfill
} // namespace pinora
