#pragma once

#include "ClipType.h"

#include <QUuid>

#include <memory>

namespace pinora {

class ClipCard;

// What an action that must wait (for content from the backend, for an image from the
// blob store) takes of its card before the wait, so that afterwards it can tell whether
// the card went away meanwhile and drop its work. The record keeps the card alive.
//
// It only looks at the card object: a deletion saved by another process counts once the
// card shows it (after ClipCard::refreshFromStore, say). Use it on the thread that owns
// the card's context.
class AwaitedCard {
public:
    explicit AwaitedCard(std::shared_ptr<ClipCard> card);

    const std::shared_ptr<ClipCard>& card() const { return m_card; }
    // The card's id and type when the record was made.
    const QUuid& id() const { return m_id; }
    ClipType type() const { return m_type; }

    // Deleted, soft-deleted, or (when it was stored) dropped from its context. A card that
    // was in no context when the record was made is not gone merely for still being in none.
    bool isGone() const;

private:
    std::shared_ptr<ClipCard> m_card;
    QUuid m_id;
    ClipType m_type;
    bool m_wasStored;
};

} // namespace pinora
