#pragma once

#include "APIError.h"
#include "BackendError.h"
#include "CancellationToken.h"
#include "ClipLocalStore.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace pinora {

class ClipCard;
class SyncMerging;

// Sends one local card to the backend and applies the answer. The content travels inline
// up to 64 KiB, as a blob created and uploaded first up to 25 MiB, and is refused above.
//
// Before sending, a blob id and pushAttempted are saved under the "write" lease, so that a
// failed send still leaves what the next attempt needs. After the answer, the card is
// marked known to the server; its needsSync is cleared, and the answer's blob and size are
// taken, only while it is still the version that was sent. A card that left its context or
// was deleted while a request was in flight is left alone.
//
// Every failure comes back: the refusals raised before sending as APIError values
// ("validation_failed" 400, "content_not_downloaded", "missing_local_image",
// "payload_too_large", "blob_ticket_missing", all -1), and every error of the transport,
// the merge, the lease, the refresh and the save unchanged.
//
// GUI thread only. The original file is read and hashed on a worker thread.
class ClipUpsert final {
public:
    ClipUpsert(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
               SyncMerging& merge, QString deviceID);

    QCoro::Task<BackendResult<void>> upsert(std::shared_ptr<ClipCard> card,
                                            CancellationToken cancel) const;

private:
    ClipLocalStore& m_store;
    std::shared_ptr<const SyncTransport> m_transport;
    SyncMerging& m_merge;
    QString m_deviceID;
};

} // namespace pinora
