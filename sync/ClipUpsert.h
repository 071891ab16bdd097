#pragma once

#include "APIError.h"
#include "BackendError.h"
#include "CancellationToken.h"
#include "ClipDTO.h"
#include "ClipLocalStore.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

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
// The "write" lease is waited for without blocking the thread when another process holds it.
//
// GUI thread only. The original file is read and hashed on a worker thread.
class ClipUpsert final {
public:
    // A card the backend has answered, with the updatedAt it was sent with; the answer is
    // still to be applied.
    struct Answered {
        std::shared_ptr<ClipCard> card;
        ClipDTO answer;
        QDateTime sent;
    };

    // What a card's upsert sends, as the store held the card: the body without its content,
    // and a text card's content (or why it cannot be sent).
    struct Prepared {
        ClipUpsertDTO body;
        std::optional<QByteArray> text;
        std::optional<APIError> refused;
    };
    // Made on whichever thread read the card; a binary card's file is read when it is sent.
    static Prepared prepare(const ClipCard& card, const QString& deviceID);

    ClipUpsert(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
               SyncMerging& merge, QString deviceID);

    const QString& deviceID() const { return m_deviceID; }

    // Sends one card and hands back the answer unapplied (apply or acknowledgeAll write it);
    // nothing when the card went away meanwhile. The caller has saved pushAttempted on the
    // card already, so a write before sending is needed only to record a new blob id, or
    // when the mark was read back over since.
    // `prepared`, when given, was made from the card as the store holds it; otherwise the
    // card is read again off the GUI thread.
    QCoro::Task<BackendResult<std::optional<Answered>>>
    send(std::shared_ptr<ClipCard> card, CancellationToken cancel,
         std::optional<Prepared> prepared = std::nullopt) const;

    // Whether the answer only acknowledges the version sent (no merge), so that applying
    // it may wait and be saved together with others.
    static bool acknowledgesOnly(const Answered& answered);

    // Applies one answer: the merge when the server holds a newer version or the card is
    // deleted there, then the acknowledgement, each under the "write" lease.
    QCoro::Task<BackendResult<void>> apply(Answered answered, CancellationToken cancel) const;

    // Applies acknowledging answers of several cards and saves them in one commit, off the
    // GUI thread under the "write" lease. Each card is read from the store as it is then, so
    // an edit saved meanwhile (here or by another process) keeps its needsSync.
    QCoro::Task<Status> acknowledgeAll(QList<Answered> answers, CancellationToken cancel) const;

private:
    ClipLocalStore& m_store;
    std::shared_ptr<const SyncTransport> m_transport;
    SyncMerging& m_merge;
    QString m_deviceID;
};

} // namespace pinora
