/*
 * Decides which waiting cards get their text body fetched in a sync round, and remembers the
 * outcomes in memory. passHooks builds one back-off and shares it among three hooks: startRound
 * opens the round, prepareForPush may fetch for a card about to be pushed, and fillPending spends
 * what is left of the round's budget. Both fetching paths ask shouldAttempt, count a fetch before
 * it starts, go through fillOne to DeferredText::fill, and hand the result to record. Later rounds
 * read those records to decide whether and in what order cards are tried.
 */
#include "DeferredTextFill.h"

#include "ClipCard.h"
#include "Log.h"
#include "ModelContext.h"
#include "SyncErrorCode.h"

#include <algorithm>

namespace pinora {

using FillResult = DeferredText::FillResult;

std::chrono::seconds DeferredTextBackoff::delay(int afterFailures)
{
    if (afterFailures < 2)
        return std::chrono::seconds(0);
    // The cap at 30 keeps the shift within qint64 for any failure count; the one-hour limit
    // applies long before it. Two failures give 60 s, three 120 s, seven 1920 s, and eight would
    // give 3840 s, cut to 3600.
    const int exponent = std::min(afterFailures - 2, 30);
    const qint64 seconds = std::min<qint64>(60 * (qint64(1) << exponent), 3600);
    return std::chrono::seconds(seconds);
}

void DeferredTextBackoff::startRound()
{
    ++m_round;
    m_fetchesThisRound = 0;
}

bool DeferredTextBackoff::shouldAttempt(const QUuid& cardID,
                                        const std::optional<QString>& blobID) const
{
    const auto found = m_entries.constFind(cardID);
    if (found == m_entries.cend() || !blobID || found->blobID != *blobID)
        return true;
    // The round mark is tested before the wait, because below two permanent failures the delay is
    // zero and would let the same card be fetched again at once.
    if (found->round == m_round)
        return false;
    return now() - found->waitingSince >= delay(found->failures);
}

std::optional<DeferredTextBackoff::Clock::time_point>
DeferredTextBackoff::lastTried(const QUuid& cardID, const std::optional<QString>& blobID) const
{
    const auto found = m_entries.constFind(cardID);
    if (found == m_entries.cend() || !blobID || found->blobID != *blobID)
        return std::nullopt;
    return found->lastTried;
}

void DeferredTextBackoff::record(const QUuid& cardID, const std::optional<QString>& blobID,
                                 const FillResult& result)
{
    // Without a blob id there is nothing to tie a history to, and a filled card needs none.
    if (!blobID || result.kind == FillResult::Kind::filled) {
        m_entries.remove(cardID);
        return;
    }
    std::optional<Entry> previous;
    // Earlier failures carry over only for the same blob, so a replaced blob starts from zero.
    if (const auto found = m_entries.constFind(cardID);
        found != m_entries.cend() && found->blobID == *blobID)
        previous = *found;
    const Clock::time_point t = now();
    Entry entry;
    entry.blobID = *blobID;
    entry.lastTried = t;
    entry.round = m_round;
    if (result.kind == FillResult::Kind::downloadFailed && !result.transient) {
        entry.failures = previous ? previous->failures + 1 : 1;
        entry.waitingSince = t;
    } else {
        // Keeping the old start means this outcome does not restart the wait: with the second
        // permanent failure at 0 s and a transient one at 60 s, the 60 s still count from 0 s and
        // the next round may try again.
        entry.failures = previous ? previous->failures : 0;
        entry.waitingSince = previous ? previous->waitingSince : t;
    }
    m_entries.insert(cardID, entry);
}

void DeferredTextBackoff::keepOnly(const QSet<QUuid>& cardIDs)
{
    m_entries.removeIf([&](const auto& entry) { return !cardIDs.contains(entry.key()); });
}

namespace {

Result<QList<std::shared_ptr<ClipCard>>> awaitingCards(ModelContext& context)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::deletedAt.isNull() && CardKey::blobID.isNotNull() &&
                           CardKey::content == QString() &&
                           !CardKey::typeRawValue.in(QList<QString>{rawValue(ClipType::image),
                                                                    rawValue(ClipType::other)});
    return context.fetch(descriptor);
}

bool stillAwaiting(const ClipCard& card)
{
    return card.isAttached() && !card.deletedAt() && card.isAwaitingContent();
}

} // namespace

SyncPass::Hooks DeferredTextFill::passHooks(ClipLocalStore& store,
                                            std::shared_ptr<const SyncTransport> transport)
{
    auto backoff = std::make_shared<DeferredTextBackoff>();
    const DeferredTextFill fill(store, std::move(transport), backoff);
    SyncPass::Hooks hooks;
    hooks.passBegins = [backoff] { backoff->startRound(); };
    // Each operation copies the fill into its own frame before it first waits.
    hooks.prepareForPush = [fill](std::shared_ptr<ClipCard> card, CancellationToken cancel) {
        return fill.prepareForPush(std::move(card), std::move(cancel));
    };
    hooks.fillDeferredText = [fill](CancellationToken cancel) {
        return fill.fillPending(std::move(cancel));
    };
    return hooks;
}

QCoro::Task<FillResult> DeferredTextFill::fillOne(std::shared_ptr<ClipCard> card,
                                                  CancellationToken cancel) const
{
    ClipLocalStore* store = m_store;
    const std::shared_ptr<const SyncTransport> transport = m_transport;
    auto fetch = [transport](QString blobID, CancellationToken token) {
        return transport->fetchBlob(std::move(blobID), std::move(token));
    };
    auto filling = DeferredText::fill(
        std::move(card), store->context(), [](ModelContext& written) { return written.save(); },
        fetch, cancel);
    FillResult result = co_await filling;
    co_return result;
}

QCoro::Task<bool> DeferredTextFill::prepareForPush(std::shared_ptr<ClipCard> card,
                                                   CancellationToken cancel) const
{
    const DeferredTextFill self = *this;
    if (!card->isAwaitingContent())
        co_return true;
    const QUuid id = card->id();
    // Read before the fetch, so the outcome is filed under the blob that was tried even if the
    // card gets another one meanwhile.
    const std::optional<QString> blobID = card->blobID();
    DeferredTextBackoff& backoff = *self.m_backoff;
    if (backoff.fetchesThisRound() < DeferredTextBackoff::pushFetchLimit &&
        backoff.shouldAttempt(id, blobID)) {
        // Counted before waiting, so a fetch still in flight already uses up budget.
        backoff.countFetch();
        auto filling = self.fillOne(card, cancel);
        const FillResult result = co_await filling;
        backoff.record(id, blobID, result);
        if (result == FillResult::filled() && !card->isAwaitingContent())
            co_return true;
    }
    qCInfo(log::sync, "push deferred: clip content not downloaded yet");
    co_return false;
}

QCoro::Task<void> DeferredTextFill::fillPending(CancellationToken cancel) const
{
    const DeferredTextFill self = *this;
    DeferredTextBackoff& backoff = *self.m_backoff;
    auto fetched = awaitingCards(self.m_store->context());
    if (!fetched) {
        // Returning here leaves the back-off untouched; going on with an empty id set would make
        // keepOnly forget every failure.
        logSyncStepFailure(fetched.error(), QStringLiteral("deferred text lookup"));
        co_return;
    }
    const QList<std::shared_ptr<ClipCard>> awaiting = std::move(*fetched);

    // Holds all waiting cards, not only the candidates chosen below: a card held back in this
    // round must keep its entry.
    QSet<QUuid> ids;
    for (const auto& card : awaiting)
        ids.insert(card->id());
    backoff.keepOnly(ids);

    QList<std::shared_ptr<ClipCard>> candidates;
    for (const auto& card : awaiting) {
        if (backoff.shouldAttempt(card->id(), card->blobID()))
            candidates.append(card);
    }
    // Never-tried cards first, then the longest untried; among equals the newest card.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
        const auto triedA = backoff.lastTried(a->id(), a->blobID());
        const auto triedB = backoff.lastTried(b->id(), b->blobID());
        if (!triedA && triedB)
            return true;
        if (triedA && triedB && *triedA != *triedB)
            return *triedA < *triedB;
        // Only the first card was tried here, so it goes after the other. Falling through to the
        // creation date could put a newer tried card ahead of an untried one and contradict the
        // first test.
        if (triedA.has_value() != triedB.has_value())
            return false;
        return a->createdAt() > b->createdAt();
    });

    // If the pusher started 3 fetches, 2 of the 5 are left; the lower bound of 0 keeps a negative
    // length out of first().
    const qsizetype room =
        std::max(0, DeferredTextBackoff::fetchBudgetPerRound - backoff.fetchesThisRound());
    struct Selected {
        std::shared_ptr<ClipCard> card;
        QUuid id;
        std::optional<QString> blobID;
    };
    QList<Selected> selected;
    for (const auto& card : candidates.first(std::min(room, candidates.size())))
        selected.append({card, card->id(), card->blobID()});
    if (selected.isEmpty())
        co_return;

    qsizetype filled = 0;
    for (const Selected& one : selected) {
        // The card may have been deleted or filled while an earlier one was fetched; it then uses
        // no budget, but fillOne is still asked and its answer recorded.
        if (stillAwaiting(*one.card))
            backoff.countFetch();
        auto filling = self.fillOne(one.card, cancel);
        const FillResult result = co_await filling;
        backoff.record(one.id, one.blobID, result);
        if (result == FillResult::filled())
            ++filled;
    }
    qCInfo(log::sync, "deferred text content: fetched %lld of %lld", qlonglong(filled),
           qlonglong(selected.size()));
}

} // namespace pinora
