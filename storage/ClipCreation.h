#pragma once

#include "Error.h"
#include "Result.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {
class ClipCard;
class ModelContext;
} // namespace pinora

// Stores one new card in its folder, in front of every other card there. Every card the
// user or an extension adds goes through here: the capture, copies and the card editor,
// and the extension clip writer.
namespace pinora::ClipCreation {

// Why a card could not be created, as the code of an Error in `domain`.
enum class Failure {
    // The card has no folder, or its folder is soft-deleted.
    missingFolder = 1,
    // The content is longer than ContentLimits::maxBytes in UTF-8.
    contentTooLarge = 2,
};

inline const QString domain = QStringLiteral("clip_creation");

// How many times a creation waits its turn for the store's "write" lease.
inline constexpr int busyAttempts = 3;

Error error(Failure failure);
// The failure an error stands for, or none when it is another error (a busy lease, a
// failed save, ...).
std::optional<Failure> failure(const Error& error);

// The step that makes the insertion durable; most callers pass saveContext.
using Persist = std::function<Status(ModelContext&)>;
Status saveContext(ModelContext& context);

// Checks the card, gives it a key in front of its folder's live cards (renumbering the
// folder when there is no room), inserts it into `context` and runs `persist` once, all
// under the store's "write" lease. The card's folder is set by the caller; folderID,
// updatedAt (= createdAt), needsSync and previewText are set here.
//
// A store busy with other processes' writes is waited for in line, `busyAttempts` times
// a second, before the creation fails with posix EBUSY ("the store stayed busy"), so that
// a burst of saves elsewhere does not cost the user a card.
//
// On success the card is in the context and persisted. On failure the card is not in the
// context and every card that was renumbered has its earlier sortKey, updatedAt and
// needsSync again, so the caller can keep its item and try again; the error comes back
// unchanged (a Failure, a busy lease, a read error, or the error of `persist`).
Status save(const std::shared_ptr<ClipCard>& card, ModelContext& context,
            const Persist& persist = saveContext);

} // namespace pinora::ClipCreation
