#pragma once

#include <QHashFunctions>
#include <QString>

namespace pinora {

// The two kinds of record the store keeps.
enum class Entity { folder, card };

// "Folder" or "ClipCard": the entity names that saved-change lists and logs use.
QString entityName(Entity entity);

// Names one record of the store: its entity and its row. Rows are never reused, so an
// identifier keeps naming the same record, also after that record was deleted. Objects
// that were never saved carry a negative, process-unique row until their first save.
struct PersistentIdentifier {
    Entity entity = Entity::card;
    qint64 row = 0;

    bool isTemporary() const { return row <= 0; }
    bool refers(Entity other) const { return entity == other; }

    friend bool operator==(const PersistentIdentifier&, const PersistentIdentifier&) = default;
};

inline size_t qHash(const PersistentIdentifier& id, size_t seed = 0)
{
    return qHashMulti(seed, int(id.entity), id.row);
}

} // namespace pinora
