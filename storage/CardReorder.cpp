/*
 * Works out a drag's new order as ids, and separately applies such an order to the store. For the
 * latter, commit reads the folder under the write lock, finds the moved card's predecessor in the
 * wanted order and turns it into a position in the current one. The card then gets a key between
 * its neighbours, or the whole folder is renumbered, and the context is saved. Snapshots of every
 * card, taken before any key changes, undo a failed save.
 */
#include "CardReorder.h"

#include "CardOrderSnapshot.h"
#include "ClipCard.h"
#include "ModelContext.h"
#include "SortKeyRenumbering.h"
#include "SortKeys.h"
#include "StoreWrite.h"

#include <QSet>

namespace pinora::CardReorder {

namespace {

// Nothing moves; what reading the order brought up to date from the store is kept.
Result<bool> unchanged(ModelContext& context)
{
    if (context.hasChanges()) {
        if (Status saved = context.save(); !saved)
            return saved.error();
    }
    return false;
}

qsizetype indexOf(const QList<std::shared_ptr<ClipCard>>& cards, const QUuid& id)
{
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (cards[i]->id() == id)
            return i;
    }
    return -1;
}

} // namespace

std::optional<QList<QUuid>> reordered(const QList<QUuid>& ids, const QUuid& moving,
                                      const QUuid& over)
{
    const qsizetype from = ids.indexOf(moving);
    if (from < 0)
        return std::nullopt;
    const qsizetype to = ids.indexOf(over);
    if (to < 0 || to == from)
        return std::nullopt;
    QList<QUuid> out = ids;
    out.removeAt(from);
    // The index was found before the removal, which gives both directions their landing place. In
    // A B C D, A dropped over C goes in at 2 and gives B C A D; D dropped over B goes in at 1 and
    // gives A D B C.
    out.insert(to, moving);
    return out;
}

Result<bool> commit(const QUuid& moved, const QList<QUuid>& toMatch, const QUuid& folderID,
                    ModelContext& context)
{
    return StoreWrite::withLock(context, [&]() -> Result<bool> {
        auto fetched = ClipCard::orderedForWriting(folderID, context);
        if (!fetched)
            return fetched.error();
        const QList<std::shared_ptr<ClipCard>>& cards = *fetched;

        const qsizetype i = indexOf(cards, moved);
        if (i < 0)
            return unchanged(context);
        QList<std::shared_ptr<ClipCard>> remaining = cards;
        const std::shared_ptr<ClipCard> card = remaining.takeAt(i);

        QSet<QUuid> present;
        for (const auto& each : cards)
            present.insert(each->id());
        QList<QUuid> desired;
        for (const QUuid& id : toMatch) {
            if (present.contains(id))
                desired.append(id);
        }

        const qsizetype k = desired.indexOf(moved);
        if (k < 0)
            return unchanged(context);
        qsizetype pos = 0;
        if (k > 0) {
            const qsizetype j = indexOf(remaining, desired[k - 1]);
            if (j < 0)
                return unchanged(context);
            pos = j + 1;
        }
        // pos counts without the card and i with it, yet equal values mean no move: taking a card
        // out at i and inserting it at i gives the same list.
        if (pos == i)
            return unchanged(context);

        QList<std::shared_ptr<ClipCard>> newOrder = remaining;
        newOrder.insert(pos, card);
        const QList<CardOrderSnapshot> snapshots = CardOrderSnapshot::of(cards);

        // A missing neighbour leaves that side open: at position 0 there is no lower key, at the
        // end no upper one.
        const std::optional<QString> before =
            pos > 0 ? std::optional<QString>(newOrder[pos - 1]->sortKey()) : std::nullopt;
        const std::optional<QString> after =
            pos + 1 < newOrder.size() ? std::optional<QString>(newOrder[pos + 1]->sortKey())
                                      : std::nullopt;
        if (const std::optional<QString> key = SortKeys::between(before, after)) {
            card->setSortKey(*key);
            card->setUpdatedAt(QDateTime::currentDateTimeUtc());
            card->setNeedsSync(true);
        } else {
            SortKeys::renumber(newOrder);
        }

        if (Status saved = context.save(); !saved) {
            CardOrderSnapshot::restore(snapshots);
            return saved.error();
        }
        return true;
    });
}

} // namespace pinora::CardReorder
