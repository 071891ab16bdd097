#pragma once

#include "CancellationToken.h"
#include "ClipLocalStore.h"
#include "DeferredText.h"
#include "SyncPass.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class ClipCard;

// Remembers, card by card, the attempts to fetch a waiting text body that did not fill it,
// so that a blob that keeps failing is tried less and less often and no card is tried twice
// in one round. Only permanent failures lengthen the wait; a transient failure or a dropped
// fill only marks the card as tried in this round. An entry counts for one blob only: a card
// that got a new blob is tried at once. Nothing is persisted; a restart forgets all failures.
//
// The sync pass owns one and starts a round on it at the start of every pass; the pusher's
// and the puller's DeferredTextFill share it. GUI thread only.
class DeferredTextBackoff final {
public:
    using Clock = std::chrono::steady_clock;

    struct Entry {
        QString blobID;
        int failures = 0;
        // Start of the current wait: the last permanent failure, or the first record.
        Clock::time_point waitingSince;
        Clock::time_point lastTried;
        int round = 0;
    };

    // Fetches started by the pusher and the fill pass together in one round.
    static constexpr int fetchBudgetPerRound = 5;
    // The pusher starts a fetch only while fewer than this many were started in the round,
    // which leaves the rest of the budget to the fill pass of the final pull.
    static constexpr int pushFetchLimit = 3;

    // The time source; tests step their own.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

    // None below 2 permanent failures; then 60 s doubling per failure, at most one hour.
    static std::chrono::seconds delay(int afterFailures);

    // A new sync round: the per-round marks and the fetch count start again.
    void startRound();

    // Whether the card's body may be fetched now.
    bool shouldAttempt(const QUuid& cardID, const std::optional<QString>& blobID) const;
    // When the card was last tried for this blob; nothing for another blob or none.
    std::optional<Clock::time_point> lastTried(const QUuid& cardID,
                                               const std::optional<QString>& blobID) const;
    void record(const QUuid& cardID, const std::optional<QString>& blobID,
                const DeferredText::FillResult& result);
    // Forgets every card not in `cardIDs`.
    void keepOnly(const QSet<QUuid>& cardIDs);

    int round() const { return m_round; }
    int fetchesThisRound() const { return m_fetchesThisRound; }
    void countFetch() { ++m_fetchesThisRound; }
    const QHash<QUuid, Entry>& entries() const { return m_entries; }

private:
    QHash<QUuid, Entry> m_entries;
    int m_round = 0;
    int m_fetchesThisRound = 0;
};

// When the sync rounds fetch the text bodies that did not come with their cards: a few after
// every successful pull (never-tried and longest-untried cards first, within the round's
// budget), and one before the pusher sends a card still waiting for its body, which it
// defers when the body cannot be had. A failed fetch never fails a round.
//
// A value over the engine's store, transport and shared back-off: the store must outlive
// every operation started on it (the engine owns both). GUI thread only.
class DeferredTextFill final {
public:
    DeferredTextFill(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
                     std::shared_ptr<DeferredTextBackoff> backoff)
        : m_store(&store), m_transport(std::move(transport)), m_backoff(std::move(backoff))
    {
    }

    const std::shared_ptr<DeferredTextBackoff>& backoff() const { return m_backoff; }

    // What a sync pass does about waiting bodies, over one back-off: a new round when the
    // pass begins, the pusher's question before it sends a card, and the fill after each
    // successful pull.
    static SyncPass::Hooks passHooks(ClipLocalStore& store,
                                     std::shared_ptr<const SyncTransport> transport);

    // True when `card` may be pushed now: it is not waiting for its body, or its body was
    // just fetched. Otherwise logs "push deferred: clip content not downloaded yet".
    QCoro::Task<bool> prepareForPush(std::shared_ptr<ClipCard> card,
                                     CancellationToken cancel = {}) const;

    // Fetches the bodies of waiting cards within what is left of the round's budget and
    // logs how many it filled. A failing look-up is logged as "deferred text lookup".
    QCoro::Task<void> fillPending(CancellationToken cancel = {}) const;

private:
    QCoro::Task<DeferredText::FillResult> fillOne(std::shared_ptr<ClipCard> card,
                                                  CancellationToken cancel) const;

    ClipLocalStore* m_store;
    std::shared_ptr<const SyncTransport> m_transport;
    std::shared_ptr<DeferredTextBackoff> m_backoff;
};

} // namespace pinora
