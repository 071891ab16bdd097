#pragma once

#include "Result.h"
#include "UsageLedger.h"

#include <optional>

namespace pinora {

class ModelContext;

// Folds the uses recorded in the usage ledger into the cards' `lastUsedAt`, then drains
// what it folded. The ledger lock and the store's "write" lease are never held together:
// the ledger is loaded under its lock, the cards are changed and saved under the lease,
// and only then is the ledger locked again to drop the folded entries. A use recorded
// meanwhile carries a later date and so survives the drain.
//
// Runs on the caller's thread and blocks it while it waits for the lock and the lease.
// Failures come back unchanged; the ledger is then left as it was, and the next ingest
// folds the same entries again, which is harmless since `lastUsedAt` only moves forward.
namespace UsageLedgerIngest {

// The container's ledger into the store behind `context`; nothing to do without a
// container.
Status run(ModelContext& context);
Status run(ModelContext& context, const std::optional<UsageLedgerStore>& ledger);

// Raises `lastUsedAt` of each live card in `pending` to its pending date, touching no
// other property, and saves once. On a failed save the previous values are put back.
Status apply(const UsageDates& pending, ModelContext& context);

} // namespace UsageLedgerIngest

} // namespace pinora
