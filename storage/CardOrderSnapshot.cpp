/*
 * Copies the order fields out of cards and writes them back on demand; each snapshot shares
 * ownership of its card, so the card is still there to restore.
 */
#include "CardOrderSnapshot.h"

#include "ClipCard.h"

namespace pinora {

CardOrderSnapshot CardOrderSnapshot::of(const std::shared_ptr<ClipCard>& card)
{
    return {card, card->sortKey(), card->updatedAt(), card->needsSync()};
}

QList<CardOrderSnapshot> CardOrderSnapshot::of(const QList<std::shared_ptr<ClipCard>>& cards)
{
    QList<CardOrderSnapshot> out;
    out.reserve(cards.size());
    for (const auto& card : cards)
        out.append(of(card));
    return out;
}

// Sets the card object's fields only; no save is called here.
void CardOrderSnapshot::restore() const
{
    card->setSortKey(sortKey);
    card->setUpdatedAt(updatedAt);
    card->setNeedsSync(needsSync);
}

void CardOrderSnapshot::restore(const QList<CardOrderSnapshot>& snapshots)
{
    for (const auto& snapshot : snapshots)
        snapshot.restore();
}

} // namespace pinora
