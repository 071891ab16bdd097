#pragma once

#include "ClipCard.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// A card's body taken where the window does not wait on it.
namespace pinora::CardBody {

// Hands the card's body to `work` on the thread pool and comes back with what it made. A
// body the card holds in memory is taken from it; otherwise a reader of the store reads it
// on the pool, so a large body never passes the calling thread. A store in memory, which
// no other connection can see, is read on the calling thread. Nothing for a card in no
// context, one that is gone, or when the read fails.
QCoro::Task<std::optional<QString>> transformed(std::shared_ptr<ClipCard> card,
                                                std::function<QString(const QString&)> work);

} // namespace pinora::CardBody
