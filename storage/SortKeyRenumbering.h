#pragma once

#include <QList>

#include <memory>

namespace pinora {
class ClipCard;
}

namespace pinora::SortKeys {

// Gives the cards of one folder fresh keys a step apart, in the given order, the first
// at `base`. Only cards whose key really changes get a new updatedAt and needsSync, so a
// folder already numbered this way is left untouched. Saves nothing; callers hold the
// "write" lease and save afterwards.
void renumber(const QList<std::shared_ptr<ClipCard>>& cards);

} // namespace pinora::SortKeys
