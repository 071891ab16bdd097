#include "CardCopyItem.h"

#include "CardBody.h"
#include "ClipCard.h"

namespace pinora::CardCopyItem {

QCoro::Task<std::optional<PasteboardWriter::Item>> made(std::shared_ptr<ClipCard> card,
                                                        ClipboardService::ImageBytes imageBytes)
{
    auto item = std::make_shared<PasteboardWriter::Item>();
    auto reading = CardBody::withBody(std::move(card), [item, imageBytes](const ClipCard& held) {
        *item = ClipboardService::copyItem(held, imageBytes);
    });
    const bool read = co_await reading;
    if (!read)
        co_return std::nullopt;
    co_return std::move(*item);
}

} // namespace pinora::CardCopyItem
