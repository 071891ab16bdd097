#include "CardBody.h"

#include "ClipStore.h"
#include "ModelContext.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace pinora::CardBody {

QCoro::Task<std::optional<QString>> transformed(std::shared_ptr<ClipCard> card,
                                                std::function<QString(const QString&)> work)
{
    ModelContext* context = card ? card->modelContext() : nullptr;
    if (!context || card->isGone())
        co_return std::nullopt;
    const ModelConfiguration configuration = context->configuration();
    std::optional<QString> held;
    if (card->isLoaded(CardKey::content.index) || configuration.isStoredInMemoryOnly)
        held = card->content();
    const QUuid id = card->id();
    auto running = QtConcurrent::run(
        [held = std::move(held), configuration, id,
         work = std::move(work)]() -> std::optional<QString> {
            if (held)
                return work(*held);
            auto reader = ClipStore::threadReadingContext(configuration);
            if (!reader)
                return std::nullopt;
            FetchDescriptor<ClipCard> descriptor;
            descriptor.predicate = CardKey::id == id;
            descriptor.limit = 1;
            descriptor.fetchOnly(CardKey::id, CardKey::content);
            auto fetched = (*reader)->fetch(descriptor);
            if (!fetched || fetched->isEmpty())
                return std::nullopt;
            return work(fetched->first()->content());
        });
    std::optional<QString> result = co_await running;
    co_return result;
}

} // namespace pinora::CardBody
