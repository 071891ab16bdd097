#pragma once

#include "CaptureReadError.h"
#include "CapturedPasteboardItem.h"

namespace pinora::ClipboardCapture {

// The items of one paste or drop, as read.
struct Snapshot {
    QList<CapturedPasteboardItem> items;
};

// The general pasteboard's items, read within the per-representation limit.
QCoro::Task<Result<Snapshot, ReadError>> readPasteboard(Pasteboard& pasteboard);

} // namespace pinora::ClipboardCapture
