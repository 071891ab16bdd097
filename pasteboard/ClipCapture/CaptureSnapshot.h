#pragma once

#include "CaptureReadError.h"
#include "CapturedPasteboardItem.h"

namespace pinora::ClipboardCapture {

// The items of one paste or drop, as read.
struct Snapshot {
    QList<CapturedPasteboardItem> items;
};

// The general pasteboard's items, read within the per-representation limit and the read
// budgets. Firing `cancel` ends the read early with clipboardUnreadable.
QCoro::Task<Result<Snapshot, ReadError>> readPasteboard(Pasteboard& pasteboard,
                                                        CancellationToken cancel = {});

} // namespace pinora::ClipboardCapture
