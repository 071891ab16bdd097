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

QCoro::Task<QList<PasteboardWriter::Item>> madeTogether(QList<std::shared_ptr<ClipCard>> cards,
                                                        QHash<QUuid, QByteArray> imageBytes)
{
    auto items = std::make_shared<QList<PasteboardWriter::Item>>();
    auto reading =
        CardBody::withBodies(std::move(cards), [items, imageBytes](const CardBody::CardList& held) {
            *items = ClipboardService::cardsItems(held, imageBytes);
        });
    const bool read = co_await reading;
    if (!read)
        co_return QList<PasteboardWriter::Item>();
    co_return std::move(*items);
}

} // namespace pinora::CardCopyItem
