#pragma once

#include "BackendError.h"
#include "CancellationToken.h"
#include "Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace pinora {

class ClipCard;
class ModelContext;

// Fetching the text body of a card that arrived with a blob id and no content, and storing
// it only when the card is still the same card with the same blob and the same type once
// the download is done. The card asset service calls it when the user needs such a card;
// the sync rounds call it through DeferredTextFill, which keeps a back-off per blob.
namespace DeferredText {

struct FillResult {
    enum class Kind {
        // The blob could not be fetched; `transient` tells whether a later try can succeed.
        downloadFailed,
        // The card's content is there: filled now, or it was never waiting.
        filled,
        // Nothing stored and nothing left to do: the card vanished, was deleted, changed
        // its blob or its type, the local data was reset, or the store write failed.
        dropped,
    };
    Kind kind = Kind::dropped;
    bool transient = false;

    static FillResult downloadFailed(bool transient) { return {Kind::downloadFailed, transient}; }
    static FillResult filled() { return {Kind::filled, false}; }
    static FillResult dropped() { return {Kind::dropped, false}; }

    friend bool operator==(const FillResult&, const FillResult&) = default;
};

// The caller's way of saving the context the body was written through.
using SaveAction = std::function<Status(ModelContext& written)>;
// Blob id to bytes; both callers ask for the blob's URL and then its bytes.
using FetchAction =
    std::function<QCoro::Task<BackendResult<QByteArray>>(QString blobID, CancellationToken cancel)>;

// Fetches and stores the body of `card`, an object of `context`. After the fetch the body
// is written apart from the calling thread (see writeApart), under the store's "write"
// lease waited for up to a second: the card is read again from the store and checked
// against what it was before the fetch, and the reset generation is checked, so an edit, a
// deletion, a new blob or a sign-out made meanwhile wins. `card` reads the body once the
// save is announced. Bytes that are not UTF-8 are stored repaired. A context destroyed
// during the fetch, or a cancelled `cancel`, gives `dropped` without a write. Failures of
// the store write are logged once as the step "deferred text save". Never fails. GUI
// thread only.
QCoro::Task<FillResult> fill(std::shared_ptr<ClipCard> card, ModelContext& context, SaveAction save,
                             FetchAction fetch, CancellationToken cancel = {});

// Whether a failed blob fetch is worth trying again later: a blob the server no longer
// has, refuses, or points at an address we never fetch will not get better by waiting.
bool isTransient(const BackendError& error);

} // namespace DeferredText

} // namespace pinora
