/*
 * Gives each entity its name and tells whether a save wrote a record of a given entity, looking
 * through the three lists in turn until the first match.
 */
#include "SavedChanges.h"

#include <algorithm>

namespace pinora {

QString entityName(Entity entity)
{
    return entity == Entity::folder ? QStringLiteral("Folder") : QStringLiteral("ClipCard");
}

bool SavedChanges::touches(Entity entity) const
{
    // With all three lists empty the answer is false, although isUnknown() is then true; a
    // listener has to ask both.
    const auto refers = [entity](const PersistentIdentifier& id) { return id.refers(entity); };
    return std::any_of(inserted.begin(), inserted.end(), refers) ||
           std::any_of(updated.begin(), updated.end(), refers) ||
           std::any_of(deleted.begin(), deleted.end(), refers);
}

} // namespace pinora
