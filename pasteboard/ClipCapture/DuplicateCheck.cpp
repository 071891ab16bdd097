#include "DuplicateCheck.h"

#include "BackgroundWork.h"
#include "ClipCard.h"
#include "ImageCardAssets.h"
#include "ModelContext.h"

namespace pinora::ClipboardCapture {
namespace {

ModelPredicate<CardRow> liveInScope(const DuplicateScope& scope)
{
    ModelPredicate<CardRow> predicate = CardKey::deletedAt.isNull();
    if (scope.folderID)
        predicate = std::move(predicate) && CardKey::folderID == *scope.folderID;
    return predicate;
}

bool stillLive(const ClipCard& card)
{
    return card.isAttached() && !card.deletedAt();
}

} // namespace

std::shared_ptr<ClipCard> existingTextCard(const QString& text, const DuplicateScope& scope,
                                           ModelContext& context)
{
    if (text.isEmpty())
        return nullptr;
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = liveInScope(scope) && CardKey::content == text;
    descriptor.sortBy = {CardKey::createdAt.descending()};
    descriptor.limit = 1;
    const auto found = context.fetch(descriptor);
    if (!found || found->isEmpty())
        return nullptr;
    return found->first();
}

std::optional<QUuid> firstMatchingBlob(const QList<QUuid>& clipIDs, const QByteArray& bytes,
                                       const BlobLoader& loader)
{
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
    descriptor.predicate = liveInScope(scope) && CardKey::byteSize == qint64(bytes.size());
    descriptor.sortBy = {CardKey::createdAt.descending()};
    descriptor.fetchOnly(CardKey::id, CardKey::typeRawValue, CardKey::canonicalMime,
                         CardKey::folderID, CardKey::createdAt, CardKey::deletedAt);
    const auto fetched = context.fetch(descriptor);

    QList<std::shared_ptr<ClipCard>> candidates;
    QList<QUuid> candidateIDs;
    if (fetched) {
        for (const auto& card : *fetched) {
            if (card->hasBinaryContent() && card->canonicalMime() == mime) {
                candidates.append(card);
                candidateIDs.append(card->id());
            }
        }
    }
    if (candidates.isEmpty())
        co_return std::shared_ptr<ClipCard>();

    auto comparing =
        inBackground([candidateIDs, bytes = std::move(bytes), loader = std::move(loader)] {
            return firstMatchingBlob(candidateIDs, bytes, loader);
        });
    const std::optional<QUuid> match = co_await std::move(comparing);
    if (!match)
        co_return std::shared_ptr<ClipCard>();
    // The card may have been deleted while the blobs were compared.
    std::shared_ptr<ClipCard> card = candidates.at(candidateIDs.indexOf(*match));
    if (!stillLive(*card))
        co_return std::shared_ptr<ClipCard>();
    co_return card;
}

QCoro::Task<Check> check(QList<Pending> items, DuplicateScope scope, ModelContext& context,
                         const ImageCardAssets& assets)
{
    Check result;
    if (items.isEmpty())
        co_return result;
    const ImageStore store = assets.store();
    const BlobLoader loader = [store](const QUuid& clipID) {
        return store.data(clipID, BlobKind::original);
    };
    for (const Pending& item : items) {
        std::shared_ptr<ClipCard> twin;
        if (!item.bytes) {
            twin = existingTextCard(item.content, scope, context);
        } else {
            auto looking =
                existingDataCard(*item.bytes, item.canonicalMime, scope, context, loader);
            twin = co_await std::move(looking);
        }
        if (!twin)
            continue;
        if (++result.duplicateCount == 1)
            result.existingFolderID = twin->folderID();
    }
    result.kind = result.duplicateCount == 0 ? Check::Kind::unique : Check::Kind::duplicate;
    result.items = std::move(items);
    co_return result;
}

} // namespace pinora::ClipboardCapture
