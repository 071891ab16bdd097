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
    // The container whose connection committed them, as an identity only (never used to
    // reach it: it may be gone, or live on another thread, by the time this is read).
    quintptr connection = 0;

    // Names no record at all; listeners treat it as a change that may concern anything.
    bool isUnknown() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }

    // Whether some inserted, updated or deleted record is of `entity`.
    bool touches(Entity entity) const;
    template <typename Model> bool touches() const { return touches(Model::entity); }
};

} // namespace pinora

Q_DECLARE_METATYPE(pinora::SavedChanges)
