/*
 * Reads the general pasteboard through CapturedPasteboardItem and wraps the resulting list in a
 * Snapshot. A read error is passed on unchanged, while an empty list still counts as success.
 */
#include "CaptureSnapshot.h"

namespace pinora::ClipboardCapture {

QCoro::Task<Result<Snapshot, ReadError>> readPasteboard(Pasteboard& pasteboard,
                                                        CancellationToken cancel)
{
    auto reading = CapturedPasteboardItem::readGeneralPasteboard(pasteboard, std::move(cancel));
    Result<QList<CapturedPasteboardItem>, ReadError> items = co_await std::move(reading);
    if (!items)
        co_return items.error();
    co_return Snapshot{std::move(items.value())};
}

} // namespace pinora::ClipboardCapture
