/*
 * Looks for stored cards that equal the incoming items. Each search has two stages: a background
 * reader of the store yields only card ids, then the caller's own context fetches the chosen card
 * again, provided it is still live and in scope. Text is matched by the store query itself, while
 * data is narrowed by size, kind and MIME type before any blob is loaded. The check runs these
 * searches item by item and sums up the twins.
 */
#include "DuplicateCheck.h"

#include "BackgroundWork.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "ImageCardAssets.h"
#include "ModelContext.h"

namespace pinora::ClipboardCapture {
namespace {

// A card is live while `deletedAt` is null; without a folder in the scope, cards of every folder
// qualify.
ModelPredicate<CardRow> liveInScope(const DuplicateScope& scope)
{
    ModelPredicate<CardRow> predicate = CardKey::deletedAt.isNull();
    if (scope.folderID)
        predicate = std::move(predicate) && CardKey::folderID == *scope.folderID;
    return predicate;
}

// The live cards in scope that a reader of the store may take for twins: not those the
// window deleted without saving yet, which the store still holds.
ModelPredicate<CardRow> candidatesIn(const DuplicateScope& scope, const ModelContext& context)
{
    QList<QUuid> deleted;
    for (const auto& object : context.deletedModels()) {
        // The entity test must come before the cast, because the context's deleted models can be
        // of other kinds than cards.
        if (object->entity() == Entity::card)
            deleted.append(static_cast<const StoredCard&>(*object).id());
    }
    ModelPredicate<CardRow> predicate = liveInScope(scope);
    if (!deleted.isEmpty())
        predicate = std::move(predicate) && !CardKey::id.in(deleted);
    return predicate;
}

// Runs `read` over a reader of `context`'s store on the pool and comes back with what it
// found, so that comparing stored bodies never holds the window; over `context` itself, on
// the calling thread, when the store is in memory and no other connection sees it. A store
// that cannot be opened finds nothing.
template <typename Read>
QCoro::Task<std::invoke_result_t<Read&, ModelContext&>> readStore(ModelContext& context, Read read)
{
    using Found = std::invoke_result_t<Read&, ModelContext&>;
    // Copied here because the background work must open its own reader and not touch `context`
    // from another thread.
    const ModelConfiguration configuration = context.configuration();
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty())
        co_return read(context);
    auto reading = inBackground([configuration, read = std::move(read)]() mutable -> Found {
        auto reader = ClipStore::threadReadingContext(configuration);
        // An empty result reads as "no twin", so a store that fails to open does not stop the
        // paste.
        if (!reader)
            return Found{};
        return read(**reader);
    });
    Found found = co_await reading;
    co_return found;
}

// The ids of the cards `descriptor` finds, in its order.
QList<QUuid> idsOf(ModelContext& store, const FetchDescriptor<ClipCard>& descriptor)
{
    // Only ids leave the reader; the card objects it fetched stay behind with it. A failed fetch
    // gives an empty list.
    QList<QUuid> ids;
    const auto found = store.fetch(descriptor);
    if (found) {
        for (const auto& card : *found)
            ids.append(card->id());
    }
    return ids;
}

// `context`'s card with that id while it is live in scope, without its body: the card may
// have been deleted or moved while the store was looked through.
std::shared_ptr<ClipCard> liveCard(const QUuid& id, const DuplicateScope& scope,
                                   ModelContext& context)
{
    FetchDescriptor<ClipCard> descriptor;
    // Liveness and scope are tested again because the search suspended the caller, and the card
    // may have changed meanwhile.
    descriptor.predicate = CardKey::id == id && liveInScope(scope);
    // These fields cover the predicate and the folder that the check reports; the body stays
    // unloaded.
    descriptor.fetchOnly(CardKey::id, CardKey::folderID, CardKey::deletedAt);
    const auto found = context.fetch(descriptor);
    if (!found || found->isEmpty())
        return nullptr;
    return found->first();
}

} // namespace

QCoro::Task<std::shared_ptr<ClipCard>> existingTextCard(QString text, DuplicateScope scope,
                                                        ModelContext& context)
{
    if (text.isEmpty())
        co_return std::shared_ptr<ClipCard>();
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = candidatesIn(scope, context) && CardKey::content == text;
    // Newest first with a limit of one, so among several equal cards the latest is the twin.
    descriptor.sortBy = {CardKey::createdAt.descending()};
    descriptor.limit = 1;
    descriptor.fetchOnly(CardKey::id);
    auto looking = readStore(context, [descriptor = std::move(descriptor)](ModelContext& store) {
        return idsOf(store, descriptor);
    });
    const QList<QUuid> found = co_await looking;
    if (found.isEmpty())
        co_return std::shared_ptr<ClipCard>();
    co_return liveCard(found.first(), scope, context);
}

std::optional<QUuid> firstMatchingBlob(const QList<QUuid>& clipIDs, const QByteArray& bytes,
                                       const BlobLoader& loader)
{
    // Remembers the first unreadable candidate but keeps looking, since a proven match outranks
    // it. With A unreadable, B different and C equal, the answer is C; if C differs too, it is A.
    std::optional<QUuid> unreadable;
    for (const QUuid& clipID : clipIDs) {
        const std::optional<QByteArray> stored = loader(clipID);
        if (stored && *stored == bytes)
            return clipID;
        if (!stored && !unreadable)
            unreadable = clipID;
    }
    return unreadable;
}

QCoro::Task<std::shared_ptr<ClipCard>> existingDataCard(QByteArray bytes, QString mime,
                                                        DuplicateScope scope, ModelContext& context,
                                                        BlobLoader loader)
{
    FetchDescriptor<ClipCard> descriptor;
    // Blobs of different sizes cannot be equal, so the size test spares loading them.
    descriptor.predicate =
        candidatesIn(scope, context) && CardKey::byteSize == qint64(bytes.size());
    descriptor.sortBy = {CardKey::createdAt.descending()};
    descriptor.fetchOnly(CardKey::id, CardKey::typeRawValue, CardKey::canonicalMime);
    auto listing = readStore(context, [descriptor = std::move(descriptor), mime](ModelContext& store) {
        QList<QUuid> ids;
        const auto fetched = store.fetch(descriptor);
        if (fetched) {
            for (const auto& card : *fetched) {
                // Kind and MIME type are filtered here rather than in the predicate. The ids keep
                // the newest-first order, which firstMatchingBlob relies on to pick the newest
                // match.
                if (card->hasBinaryContent() && card->canonicalMime() == mime)
                    ids.append(card->id());
            }
        }
        return ids;
    });
    const QList<QUuid> candidateIDs = co_await listing;
    if (candidateIDs.isEmpty())
        co_return std::shared_ptr<ClipCard>();

    // The loader runs on another thread, so the task owns its ids, bytes and loader instead of
    // borrowing them from this coroutine.
    auto comparing =
        inBackground([candidateIDs, bytes = std::move(bytes), loader = std::move(loader)] {
            return firstMatchingBlob(candidateIDs, bytes, loader);
        });
    const std::optional<QUuid> match = co_await std::move(comparing);
    if (!match)
        co_return std::shared_ptr<ClipCard>();
    co_return liveCard(*match, scope, context);
}

QCoro::Task<Check> check(QList<Pending> items, DuplicateScope scope, ModelContext& context,
                         const ImageCardAssets& assets)
{
    Check result;
    // Returning early leaves the kind at `empty`, which tells "nothing to check" apart from
    // "nothing found".
    if (items.isEmpty())
        co_return result;
    const ImageStore store = assets.store();
    // The loader keeps its own copy of the image store, because it is called from background work.
    const BlobLoader loader = [store](const QUuid& clipID) {
        return store.data(clipID, BlobKind::original);
    };
    for (const Pending& item : items) {
        std::shared_ptr<ClipCard> twin;
        // An item without bytes is compared by its text content, any other by its bytes.
        if (!item.bytes) {
            auto looking = existingTextCard(item.content, scope, context);
            twin = co_await looking;
        } else {
            auto looking =
                existingDataCard(*item.bytes, item.canonicalMime, scope, context, loader);
            twin = co_await std::move(looking);
        }
        if (!twin)
            continue;
        // Only the first twin sets the folder. If the second and third of three items have twins
        // in folders F and G, the count is 2 and the folder is F.
        if (++result.duplicateCount == 1)
            result.existingFolderID = twin->folderID();
    }
    result.kind = result.duplicateCount == 0 ? Check::Kind::unique : Check::Kind::duplicate;
    // Moved only now, because the loop above still refers to the items.
    result.items = std::move(items);
    co_return result;
}

} // namespace pinora::ClipboardCapture
