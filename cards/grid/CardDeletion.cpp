#include "CardDeletion.h"

#include "ClipCard.h"
#include "ImageStore.h"
#include "ModelContext.h"
#include "StoreWrite.h"

namespace pinora {

Status CardDeletion::softDelete(const std::shared_ptr<ClipCard>& card, ModelContext& context,
                                const ImageStore& images)
{
    Status deleted = StoreWrite::withLock(context, [&]() -> Status {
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
    if (deleted.ok())
        images.deleteFiles(card->id());
    return deleted;
}

} // namespace pinora
