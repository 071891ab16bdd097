/*
 * Computes each key from the card's list position alone, as pad(base + position * step), so a
 * second run over the same order writes nothing.
 */
#include "SortKeyRenumbering.h"

#include "ClipCard.h"
#include "SortKeys.h"

namespace pinora::SortKeys {

void renumber(const QList<std::shared_ptr<ClipCard>>& cards)
{
    for (qsizetype i = 0; i < cards.size(); ++i) {
        ClipCard& card = *cards[i];
        const QString key = pad(base + qint64(i) * step);
        if (card.sortKey() == key)
            continue;
        card.setSortKey(key);
        card.setUpdatedAt(QDateTime::currentDateTimeUtc());
        card.setNeedsSync(true);
    }
}

} // namespace pinora::SortKeys
