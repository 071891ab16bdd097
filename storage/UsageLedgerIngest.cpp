#include "UsageLedgerIngest.h"

#include "ClipCard.h"
#include "ModelContext.h"
#include "StoreWrite.h"

#include <utility>

namespace pinora::UsageLedgerIngest {

Status run(ModelContext& context)
{
    return run(context, UsageLedger::store());
}

Status run(ModelContext& context, const std::optional<UsageLedgerStore>& ledger)
{
    if (!ledger)
        return {};
    const Result<UsageDates> pending = ledger->load();
    if (!pending)
        return pending.error();
    if (pending->isEmpty())
        return {};

    const Status applied = StoreWrite::withLock(context.configuration(),
                                                [&] { return apply(pending.value(), context); });
    if (!applied)
        return applied;
    // All of it, cards not found or deleted included: their entries have nothing to wait for.
    return ledger->acknowledge(pending.value());
}

Status apply(const UsageDates& pending, ModelContext& context)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id.in(pending.keys()) && CardKey::deletedAt.isNull();
    const Result<QList<std::shared_ptr<ClipCard>>> cards = context.fetch(descriptor);
    if (!cards)
        return cards.error();
    // Another process may have saved a later use of these cards since this context
    // fetched them; folding against stale values could lower it.
    const Status refreshed = ClipCard::refreshFromStore(cards.value(), context);
    if (!refreshed)
        return refreshed.error();

    QList<std::pair<std::shared_ptr<ClipCard>, std::optional<QDateTime>>> raised;
    for (const std::shared_ptr<ClipCard>& card : cards.value()) {
        const QDateTime used = pending.value(card->id());
        const std::optional<QDateTime> previous = card->lastUsedAt();
        if (!previous || *previous < used) {
            raised.append({card, previous});
            card->setLastUsedAt(used);
        }
    }

    const Status saved = context.save();
    if (!saved) {
        for (const auto& [card, previous] : std::as_const(raised))
            card->setLastUsedAt(previous);
    }
    return saved;
}

} // namespace pinora::UsageLedgerIngest
