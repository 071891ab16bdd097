#include "CardBody.h"

#include "ClipStore.h"
#include "ModelContext.h"

#include <QHash>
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
    copy->setFolderID(card.folderID());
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

// The cards with those ids as a reader of the store reads them there, bodies included; ids
// not stored are left out. Nothing when the store could not be read.
std::optional<QHash<QUuid, std::shared_ptr<ClipCard>>>
readCards(const ModelConfiguration& configuration, const QList<QUuid>& ids)
{
    QHash<QUuid, std::shared_ptr<ClipCard>> byID;
    if (ids.isEmpty())
        return byID;
    auto reader = ClipStore::threadReadingContext(configuration);
    if (!reader)
        return std::nullopt;
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id.in(ids);
    auto fetched = (*reader)->fetch(descriptor);
    if (!fetched)
        return std::nullopt;
    for (auto& card : *fetched)
        byID.insert(card->id(), std::move(card));
    return byID;
}

} // namespace

QCoro::Task<Reading> withBodies(CardList cards, std::function<void(const CardList&)> work)
{
    ModelContext* context = nullptr;
    CardList live;
    for (const auto& card : cards) {
        if (!card || card->isGone() || !card->modelContext())
            continue;
        context = card->modelContext();
        live.append(card);
    }
    if (!context)
        co_return Reading::gone;
    const ModelConfiguration configuration = context->configuration();
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty()) {
        work(live);
        co_return Reading::read;
    }
    // Each card keeps its place: a copy where the card holds its body, else its id, read
    // on the pool with the others in one fetch.
    CardList held;
    QList<QUuid> ids;
    QList<QUuid> toRead;
    for (const auto& card : live) {
        held.append(holdsBody(*card) ? detachedCopy(*card) : nullptr);
        ids.append(card->id());
        if (!held.last())
            toRead.append(card->id());
    }
    auto running = QtConcurrent::run([held = std::move(held), ids, toRead, configuration,
                                      work = std::move(work)]() mutable -> Reading {
        const auto read = readCards(configuration, toRead);
        if (!read)
            return Reading::failed;
        CardList ordered;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (auto card = held.at(i) ? held.at(i) : read->value(ids.at(i)))
                ordered.append(std::move(card));
        }
        if (ordered.isEmpty())
            return Reading::gone;
        work(ordered);
        // The copies leave with the pool's thread, not on the caller's.
        ordered.clear();
        held.clear();
        return Reading::read;
    });
    const Reading ran = co_await running;
    co_return ran;
}

QCoro::Task<Reading> withBody(std::shared_ptr<ClipCard> card,
                              std::function<void(const ClipCard&)> work)
{
    auto running = withBodies(
        {std::move(card)}, [work = std::move(work)](const CardList& held) { work(*held.first()); });
    const Reading ran = co_await running;
    co_return ran;
}

QCoro::Task<std::optional<QString>> transformed(std::shared_ptr<ClipCard> card,
                                                std::function<QString(const QString&)> work)
{
    auto made = std::make_shared<std::optional<QString>>();
    auto running = withBody(std::move(card), [made, work = std::move(work)](const ClipCard& held) {
        *made = work(held.content());
    });
    const Reading ran = co_await running;
    if (ran != Reading::read)
        co_return std::nullopt;
    co_return std::move(*made);
}

} // namespace pinora::CardBody
