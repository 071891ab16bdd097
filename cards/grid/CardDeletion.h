#pragma once

#include "ImageStore.h"
#include "Result.h"

#include <QCoroTask>

#include <memory>

namespace pinora {

class ClipCard;
class ModelContext;

// Deleting one card from the grid: a soft delete the sync engine passes on.
namespace CardDeletion {

// Written apart from the window (see userWriteApart): under the "write" lease, waited for
// in line without blocking the thread, the stored card is refreshed, marked deleted now
// (also updatedAt) and in need of sync, and saved; `card` reads that once the save is
// announced. Nothing else of `context` is saved with it. After a good save the card's
// image files go, whatever its type. A store that stays busy (EBUSY), a card no longer
// stored, or a failed save leaves the card as it was.
QCoro::Task<Status> softDelete(std::shared_ptr<ClipCard> card, ModelContext& context,
                               ImageStore images);

} // namespace CardDeletion
} // namespace pinora
