#include "CardDeletion.h"

#include "ClipCard.h"
#include "ImageStore.h"
#include "ModelContext.h"
#include "LeaseWait.h"

namespace pinora {

QCoro::Task<Status> CardDeletion::softDelete(std::shared_ptr<ClipCard> card, ModelContext& context,
                                             ImageStore images)
{
    auto deleting = userWrite(nullptr, context, [&]() -> Status {
        if (Status refreshed = card->refreshFromStore(context); !refreshed.ok())
            return refreshed;
        const std::optional<QDateTime> deletedAt = card->deletedAt();
        const QDateTime updatedAt = card->updatedAt();
        const bool needsSync = card->needsSync();
        card->setDeletedAt(QDateTime::currentDateTimeUtc());
        card->setUpdatedAt(QDateTime::currentDateTimeUtc());
        card->setNeedsSync(true);
        Status saved = context.save();
        if (!saved.ok()) {
            card->setDeletedAt(deletedAt);
            card->setUpdatedAt(updatedAt);
            card->setNeedsSync(needsSync);
        }
        return saved;
    });
    Status deleted = co_await deleting;
    if (deleted.ok())
        images.deleteFiles(card->id());
    co_return deleted;
}

} // namespace pinora
