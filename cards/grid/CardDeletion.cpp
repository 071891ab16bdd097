/*
 * Marks one card deleted through a context of its own and then removes its image files. The stored
 * card is looked up again by id inside that write, so the caller's object and context are not
 * edited here. The files go only after the awaited save has succeeded; any error is returned with
 * the files still in place.
 */
#include "CardDeletion.h"

#include "ClipCard.h"
#include "ClipQueries.h"
#include "ImageStore.h"
#include "LeaseWait.h"
#include "ModelContext.h"
#include "PersistenceError.h"

namespace pinora {

QCoro::Task<Status> CardDeletion::softDelete(std::shared_ptr<ClipCard> card, ModelContext& context,
                                             ImageStore images)
{
    const QUuid id = card->id();
    auto deleting = userWriteApart(nullptr, context, [id](ModelContext& own) -> Status {
        auto found = ClipQueries::cardsWithoutBodies(own, {id});
        if (!found)
            return found.error();
        if (found->isEmpty())
            return PersistenceError::make(PersistenceError::recordGone,
                                          QStringLiteral("the card is no longer stored"));
        const std::shared_ptr<ClipCard> stored = found->first();
        if (Status refreshed = stored->refreshFromStore(own); !refreshed.ok())
            return refreshed;
        const std::optional<QDateTime> deletedAt = stored->deletedAt();
        const QDateTime updatedAt = stored->updatedAt();
        const bool needsSync = stored->needsSync();
        stored->setDeletedAt(QDateTime::currentDateTimeUtc());
        stored->setUpdatedAt(QDateTime::currentDateTimeUtc());
        stored->setNeedsSync(true);
        Status saved = own.save();
        // The old values are put back by hand, so the object does not go on carrying a deletion
        // that was never stored.
        if (!saved.ok()) {
            stored->setDeletedAt(deletedAt);
            stored->setUpdatedAt(updatedAt);
            stored->setNeedsSync(needsSync);
        }
        return saved;
    });
    Status deleted = co_await deleting;
    if (deleted.ok())
        images.deleteFiles(id);
    co_return deleted;
}

} // namespace pinora
