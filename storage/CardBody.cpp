#include "CardBody.h"

#include "ClipStore.h"
#include "ModelContext.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace pinora::CardBody {
namespace {

bool holdsBody(const ClipCard& card)
{
    return card.isLoaded(CardKey::content.index) &&
           card.isLoaded(CardKey::representationsData.index);
}

// What copy-out and the body's readers look at, taken without copying the body: its
// text and representations are shared with the card until either changes.
std::shared_ptr<ClipCard> detachedCopy(const ClipCard& card)
{
    auto copy = std::make_shared<ClipCard>(StoredCard::NewRecord{});
    copy->setId(card.id());
    copy->setTitle(card.title());
    copy->setContent(card.content());
    copy->setPreviewText(card.previewText());
    copy->setTypeRawValue(card.typeRawValue());
    copy->setCanonicalMime(card.canonicalMime());
    copy->setCanonicalUTI(card.canonicalUTI());
    copy->setRepresentationsData(card.representationsData());
    copy->setBlobID(card.blobID());
    copy->setByteSize(card.byteSize());
    return copy;
}

bool readAndRun(const ModelConfiguration& configuration, const QUuid& id,
                const std::function<void(const ClipCard&)>& work)
{
    auto reader = ClipStore::threadReadingContext(configuration);
    if (!reader)
        return false;
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id == id;
    descriptor.limit = 1;
    auto fetched = (*reader)->fetch(descriptor);
    if (!fetched || fetched->isEmpty())
        return false;
    work(*fetched->first());
    return true;
}

} // namespace

QCoro::Task<bool> withBody(std::shared_ptr<ClipCard> card,
                           std::function<void(const ClipCard&)> work)
{
    ModelContext* context = card ? card->modelContext() : nullptr;
    if (!context || card->isGone())
        co_return false;
    const ModelConfiguration configuration = context->configuration();
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty()) {
        work(*card);
        co_return true;
    }
    std::shared_ptr<ClipCard> held = holdsBody(*card) ? detachedCopy(*card) : nullptr;
    const QUuid id = card->id();
    auto running = QtConcurrent::run(
        [held = std::move(held), configuration, id, work = std::move(work)]() mutable -> bool {
            if (!held)
                return readAndRun(configuration, id, work);
            work(*held);
            // The copy leaves with the pool's thread, not on the caller's.
            held.reset();
            return true;
        });
    const bool ran = co_await running;
    co_return ran;
}

QCoro::Task<std::optional<QString>> transformed(std::shared_ptr<ClipCard> card,
                                                std::function<QString(const QString&)> work)
{
    auto made = std::make_shared<std::optional<QString>>();
    auto running = withBody(std::move(card), [made, work = std::move(work)](const ClipCard& held) {
        *made = work(held.content());
    });
    const bool ran = co_await running;
    if (!ran)
        co_return std::nullopt;
    co_return std::move(*made);
}

} // namespace pinora::CardBody
