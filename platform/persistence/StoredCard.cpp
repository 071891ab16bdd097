/*
 * Makes card records and keeps the link to their folder, which is held as an object, as a row
 * number, or both, and is turned into an object only when asked for.
 */
#include "StoredCard.h"

#include "ModelContext.h"
#include "StoredFolder.h"

namespace pinora {

StoredCard::StoredCard() : StoredObject(Entity::card, false) {}

StoredCard::StoredCard(NewRecord) : StoredObject(Entity::card, true)
{
    CardRow& row = rawValues();
    row.id = QUuid::createUuid();
    row.createdAt = QDateTime::currentDateTimeUtc();
    // Copied rather than read again, so that a new card has two equal times.
    row.updatedAt = row.createdAt;
}

std::shared_ptr<StoredFolder> StoredCard::storedFolder() const
{
    ensureLoaded(CardKey::folder.index);
    ModelLink& link = rawValues().folder;
    // The object found is kept in the link, so later calls skip the lookup. Without a context
    // there is nothing to ask, and the result is null.
    if (!link.object && link.row > 0 && modelContext())
        link.object = modelContext()->resolveFolder(link.row);
    return std::static_pointer_cast<StoredFolder>(link.object);
}

void StoredCard::setStoredFolder(const std::shared_ptr<StoredFolder>& folder)
{
    set(CardKey::folder, ModelLink{folder, 0});
    if (!folder)
        return;
    if (auto self = std::static_pointer_cast<StoredCard>(weak_from_this().lock()))
        folder->m_linkedCards.append(self);
    if (modelContext() && !folder->modelContext())
        modelContext()->insert(folder);
}

bool StoredCard::isLinkedTo(const StoredFolder& folder) const
{
    ensureLoaded(CardKey::folder.index);
    const ModelLink& link = rawValues().folder;
    if (link.object)
        return link.object.get() == &folder;
    const qint64 row = folder.persistentModelID().row;
    // Row 0 means no row, so an unlinked card does not match a folder without one.
    return row > 0 && link.row == row;
}

} // namespace pinora
