/*
 * Builds folder records, blank for the store to fill or new with an id and times, and lists a
 * folder's cards through its context or, without one, through weak links.
 */
#include "StoredFolder.h"

#include "ModelContext.h"
#include "StoredCard.h"

#include <QSet>

namespace pinora {

StoredFolder::StoredFolder() : StoredObject(Entity::folder, false) {}

StoredFolder::StoredFolder(NewRecord) : StoredObject(Entity::folder, true)
{
    FolderRow& row = rawValues();
    row.id = QUuid::createUuid();
    row.createdAt = QDateTime::currentDateTimeUtc();
    row.updatedAt = row.createdAt;
}

QList<std::shared_ptr<StoredCard>> StoredFolder::storedCards() const
{
    if (modelContext())
        return modelContext()->cardsIn(*this);
    QList<std::shared_ptr<StoredCard>> out;
    QSet<const StoredCard*> seen;
    m_linkedCards.removeIf([](const auto& weak) { return weak.expired(); });
    for (const auto& weak : std::as_const(m_linkedCards)) {
        auto card = weak.lock();
        // The link list is only a hint: the card itself says whether it still belongs here, and
        // repeats are dropped.
        if (card && !card->isDeleted() && card->isLinkedTo(*this) && !seen.contains(card.get())) {
            seen.insert(card.get());
            out.append(card);
        }
    }
    return out;
}

} // namespace pinora
