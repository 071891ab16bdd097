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

// Under the "write" lease, waited for in line without blocking the thread: refreshes the card from the store, marks it deleted now (also
// updatedAt) and in need of sync, and saves. A failed save puts the three values back and
// leaves the context's other changes alone. After a good save the card's image files go,
// whatever its type. A store that stays busy (EBUSY) or a context gone meanwhile
// (ECANCELED) leaves the card as it was.
QCoro::Task<Status> softDelete(std::shared_ptr<ClipCard> card, ModelContext& context,
                               ImageStore images);

} // namespace CardDeletion
} // namespace pinora
