#pragma once

#include "CaptureReadError.h"
#include "CaptureSnapshot.h"
#include "CapturedPasteboardItem.h"
#include "DropItemProvider.h"
#include "Result.h"
#include "SharedFile.h"

#include <qcoro/qcorotask.h>

#include <optional>

// Reading what was dropped on a window: each provider is loaded in turn, files first,
// and the results are captured like pasteboard items.
namespace pinora::DroppedItems {

using FileRead = Result<QByteArray, SharedFile::BoundedReadFailure>;

struct DroppedFile {
    QUrl url;
    // Set for a temporary copy, which was read at once, within the image limit.
    std::optional<FileRead> contents;
};

// The provider's file, when it hands one over; nothing when it has none or the load
// failed (the caller then falls back to the provider's data).
QCoro::Task<std::optional<DroppedFile>> droppedFile(DropItemProvider& provider);

// The records of the first 50 providers, loaded one after another. Fails with
// clipboardUnreadable only when no provider gave any data and no type was passed over.
QCoro::Task<Result<QList<CapturedPasteboardItem>, ClipboardCapture::ReadError>>
readProviders(DropItemProviders providers);

} // namespace pinora::DroppedItems

namespace pinora::ClipboardCapture {

// The snapshot of a drop: readProviders of its providers.
QCoro::Task<Result<Snapshot, ReadError>> readDrop(DropItemProviders providers);

} // namespace pinora::ClipboardCapture
