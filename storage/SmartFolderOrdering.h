#pragma once

#include "SmartFolder.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>

namespace pinora {

class ClipCard;
class ModelContext;

// How a smart folder orders and counts the cards it shows.
namespace SmartFolderOrdering {

// The candidates in the smart folder's order, cut to its limit. Recents: newest effective
// use first, where a pending use (recorded, not yet folded into lastUsedAt) counts when it
// is not earlier than the card's recencyDate; at most 50. Images: only image cards, newest
// first, all of them. Ties go by id text. Changes nothing.
QList<std::shared_ptr<ClipCard>> ordered(SmartFolder folder,
                                         const QList<std::shared_ptr<ClipCard>>& cards,
                                         const QHash<QUuid, QDateTime>& pendingUsage = {});

// How many cards the smart folder holds, counted in the store without loading any. Recents
// count every live card up to the limit. A failing count gives 0.
int cardCount(SmartFolder folder, ModelContext& context);

} // namespace SmartFolderOrdering
} // namespace pinora
