#pragma once

#include "Result.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace pinora {

class ModelContext;

// Places one card of a folder after a drag. Normally only the dragged card changes: it
// gets a key between its new neighbours, and the folder is renumbered only when the keys
// leave no room.
namespace CardReorder {

// The ids after `moving` was dropped over `over`: dragged down it lands just after that
// card, dragged up just before it. None when either id is missing or they are the same.
std::optional<QList<QUuid>> reordered(const QList<QUuid>& ids, const QUuid& moving,
                                      const QUuid& over);

// Puts the card right after the card that comes before it in `toMatch` (first when none
// does) and saves, under the "write" lease. Ids of `toMatch` that are not live cards of
// the folder are ignored; only the moved card's predecessor counts, the rest of the folder
// keeps its order. True when the card was moved and saved. False when there was nothing to
// do (the card is not a live card of the folder, not in `toMatch`, its predecessor is
// unknown, or it already stands there); unsaved changes of the context are saved then all
// the same. On a failed save every card has its earlier order fields again.
Result<bool> commit(const QUuid& moved, const QList<QUuid>& toMatch, const QUuid& folderID,
                    ModelContext& context);

} // namespace CardReorder
} // namespace pinora
