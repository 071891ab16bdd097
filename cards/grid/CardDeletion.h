#pragma once

#include "Result.h"

#include <memory>

namespace pinora {

class ClipCard;
class ImageStore;
class ModelContext;

// Deleting one card from the grid: a soft delete the sync engine passes on.
namespace CardDeletion {

// Under the "write" lease: refreshes the card from the store, marks it deleted now (also
// updatedAt) and in need of sync, and saves. A failed save puts the three values back and
// leaves the context's other changes alone. After a good save the card's image files go,
// whatever its type.
Status softDelete(const std::shared_ptr<ClipCard>& card, ModelContext& context,
                  const ImageStore& images);

} // namespace CardDeletion
} // namespace pinora
