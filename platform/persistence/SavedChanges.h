#pragma once

#include "PersistentIdentifier.h"

#include <QList>
#include <QMetaType>

namespace pinora {

// What one save of a model context wrote: the records it inserted, updated and deleted
// (deletions include the cards that went with a deleted folder).
struct SavedChanges {
    QList<PersistentIdentifier> inserted;
    QList<PersistentIdentifier> updated;
    QList<PersistentIdentifier> deleted;

    // Names no record at all; listeners treat it as a change that may concern anything.
    bool isUnknown() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }

    // Whether some inserted, updated or deleted record is of `entity`.
    bool touches(Entity entity) const;
    template <typename Model> bool touches() const { return touches(Model::entity); }
};

} // namespace pinora

Q_DECLARE_METATYPE(pinora::SavedChanges)
