/*
 * Builds pasteboard items from cards by handing a maker function to CardBody and waiting for its
 * verdict. The single-card entry points share one helper and differ only in the maker they pass,
 * while the list variant follows the same pattern with its own result slot. An item is returned
 * only when the reading reports success.
 */
#include "CardCopyItem.h"

#include "CardBody.h"
#include "ClipCard.h"

#include <functional>

namespace pinora::CardCopyItem {
namespace {

// The item `make` builds of the card with its body, on the thread pool.
QCoro::Task<std::optional<PasteboardWriter::Item>>
madeWith(std::shared_ptr<ClipCard> card,
         std::function<PasteboardWriter::Item(const ClipCard&)> make)
{
    // The maker holds its own reference to this slot, so the slot outlives this coroutine's frame
    // if the frame is destroyed during the wait.
    auto item = std::make_shared<PasteboardWriter::Item>();
    auto reading =
        CardBody::withBody(std::move(card), [item, make = std::move(make)](const ClipCard& held) {
            *item = make(held);
        });
    const CardBody::Reading read = co_await reading;
    // Gone and failed both end as nothing; an empty item made by a successful read is still
    // returned, so callers can tell a refusal from an unreadable card.
    if (read != CardBody::Reading::read)
        co_return std::nullopt;
    co_return std::move(*item);
}

} // namespace

QCoro::Task<std::optional<PasteboardWriter::Item>> made(std::shared_ptr<ClipCard> card,
                                                        ClipboardService::ImageBytes imageBytes)
{
    return madeWith(std::move(card), [imageBytes](const ClipCard& held) {
        return ClipboardService::copyItem(held, imageBytes);
    });
}

QCoro::Task<std::optional<PasteboardWriter::Item>> plainText(std::shared_ptr<ClipCard> card)
{
    return madeWith(std::move(card), [](const ClipCard& held) {
        // The text, as long as the body, is made and let go of here too.
        const QString text = ClipboardService::plainText(held.type(), held.content());
        return text.isEmpty() ? PasteboardWriter::Item() : ClipboardService::plainTextItem(text);
    });
}

QCoro::Task<QList<PasteboardWriter::Item>> madeTogether(QList<std::shared_ptr<ClipCard>> cards,
                                                        QHash<QUuid, QByteArray> imageBytes)
{
    auto items = std::make_shared<QList<PasteboardWriter::Item>>();
    auto reading =
        CardBody::withBodies(std::move(cards), [items, imageBytes](const CardBody::CardList& held) {
            *items = ClipboardService::cardsItems(held, imageBytes);
        });
    const CardBody::Reading read = co_await reading;
    // Unlike the single-card calls, an unsuccessful reading gives an empty list here, which looks
    // the same as a refusal.
    if (read != CardBody::Reading::read)
        co_return QList<PasteboardWriter::Item>();
    co_return std::move(*items);
}

} // namespace pinora::CardCopyItem
