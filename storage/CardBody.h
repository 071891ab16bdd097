#pragma once

#include "ClipCard.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// A card's body taken where the window does not wait on it.
namespace pinora::CardBody {

// What became of a read of cards' bodies.
enum class Reading {
    // `work` ran.
    read,
    // The card is in no context, or the store no longer holds it.
    gone,
    // The store could not be read; the card may well be there still.
    failed,
};

// Hands `work`, on the thread pool, the card with its body: a copy in no context of a card
// that holds its body in memory (unsaved edits included), else the card as a reader of the
// store reads it there, so a large body never passes the calling thread. `work` may keep
// nothing of the card it gets. A store in memory, which no other connection can see, hands
// over the card itself and runs `work` at once on the calling thread. `work` does not run
// unless the answer is `read`.
QCoro::Task<Reading> withBody(std::shared_ptr<ClipCard> card,
                              std::function<void(const ClipCard&)> work);

using CardList = QList<std::shared_ptr<ClipCard>>;

// The same for several cards of one context at once, read with one fetch: `work` gets
// those still stored, in the order given; `gone` when none is.
QCoro::Task<Reading> withBodies(CardList cards, std::function<void(const CardList&)> work);

// The same for work on the body alone, coming back with what it made; nothing where
// withBody does not read.
QCoro::Task<std::optional<QString>> transformed(std::shared_ptr<ClipCard> card,
                                                std::function<QString(const QString&)> work);

} // namespace pinora::CardBody
