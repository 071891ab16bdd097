#pragma once

#include "APIError.h"
#include "BackendError.h"
#include "CancellationToken.h"
#include "ClipLocalStore.h"
#include "ClipUpsert.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class ClipCard;
class DefaultsSuite;
class Folder;
class SyncMerging;

// How a step of a sync pass ended: the code of its last failure (none when clean) and
// whether a retry round is wanted.
struct SyncStepResult {
    std::optional<QString> code;
    bool retry = false;

    friend bool operator==(const SyncStepResult&, const SyncStepResult&) = default;
};

// What a refusal of the backend does to the record it was about.
enum class PushFailureKind {
    // "maintenance_mode": the push stops at once and the program learns of maintenance.
    halt,
    // "not_found", "validation_failed", "payload_too_large", "missing_local_image": an
    // unchanged record is not sent again (a deletion answered "not_found" is done).
    rejected,
    // Anything else: the record stays dirty and goes out in a later pass.
    other,
};
PushFailureKind pushFailureKind(const QString& code);

// Sends every local change the backend has not confirmed yet, in four phases, one record
// and one request at a time: live folders, live cards, card deletions, folder deletions.
// Every store write runs off the GUI thread, through a connection of its own (see
// BackgroundStoreWork), and reads the records as the store holds them then. Dirty records are found by their needsSync flag; soft-deleted ones carry a
// deletion still to send.
//
// Before each request the record's updatedAt is kept; afterwards needsSync is cleared and
// local hard deletes are done only while updatedAt still equals that copy, so a change made
// while the request was in flight goes out again. Records are looked up by id right before
// they are handled, never held across phases.
//
// Cards are written a batch at a time (pushAttempted before, answers after), not one by
// one: each durable commit costs a disk flush. A crash before a batch's answers are saved
// leaves those cards dirty, so they are only sent again, and the server keeps the newer
// version.
//
// While no complete pull is recorded, the untouched starter folders and cards stay back:
// the account may already have a library that replaces them. Cards of a new folder whose
// upsert has not succeeded yet, and cards of a folder being deleted, wait for the folder.
//
// A "maintenance_mode" answer stops the push at once and tells the engine; nothing else
// ends a push early, except the round's cancellation. Failures are recorded per record:
// the result carries the code of the last one and whether any asked for a retry.
//
// GUI thread only, while the round holds the store's "sync" lease.
class SyncPusher final : public QObject {
    Q_OBJECT
public:
    // Whether a card's content is on hand to be sent (a text still waiting for its blob may
    // be fetched now). False keeps the card dirty for a later pass.
    using PrepareForPush =
        std::function<QCoro::Task<bool>(std::shared_ptr<ClipCard>, CancellationToken)>;

    SyncPusher(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
               SyncMerging& merge, std::function<void(const APIError&)> onMaintenance,
               DefaultsSuite& progress, QString deviceID, QObject* parent = nullptr);

    // Without one every card may be pushed as it is.
    void setPrepareForPush(PrepareForPush prepare) { m_prepareForPush = std::move(prepare); }

    QCoro::Task<SyncStepResult> push(CancellationToken cancel = {});

    // Cards marked, and answers written, per store write.
    static constexpr qsizetype pushBatchSize = 50;

private:
    struct Outcome {
        std::optional<QString> code;
        bool retry = false;
        bool halted = false;
        // The round was cancelled or the pusher is going away: no further request.
        bool stopped = false;
        bool ends() const { return halted || stopped; }
    };

    void recordFailure(Outcome& outcome, const Error& error, const QString& label) const;
    void recordFailure(Outcome& outcome, const BackendError& error, const QString& label) const;
    PushFailureKind recordServerFailure(Outcome& outcome, const APIError& error) const;

    // Changes one folder as the store holds it now, in a write off the GUI thread; nothing
    // happens to a folder that is gone.
    QCoro::Task<Status> updateFolder(QUuid id, CancellationToken cancel,
                                     std::function<void(Folder&)> change);
    QCoro::Task<void> pushFolders(QList<QUuid> ids, Outcome& outcome, CancellationToken cancel);
    QCoro::Task<BackendResult<void>> pushFolder(std::shared_ptr<Folder> folder, QDateTime snapshot,
                                                CancellationToken cancel);
    // Cards go in batches: one write marks a batch before its first request, and the
    // answers that only acknowledge are written together at the end of the batch, or
    // earlier when a failure, a halt, a cancellation or a merge comes first.
    QCoro::Task<void> pushClips(QList<QUuid> ids, QSet<QUuid> excluding, Outcome& outcome,
                                CancellationToken cancel);
    // The cards of a batch that may be sent, read again from the store, pushAttempted saved,
    // and the requests of those whose body was read with them.
    struct Batch {
        QList<std::shared_ptr<ClipCard>> cards;
        QHash<QUuid, ClipUpsert::Prepared> prepared;
    };
    QCoro::Task<Batch> prepareClipsForPush(QList<QUuid> ids, QSet<QUuid> excluding,
                                           Outcome& outcome, CancellationToken cancel);
    QCoro::Task<void> pushClip(std::shared_ptr<ClipCard> card,
                               std::optional<ClipUpsert::Prepared> prepared,
                               QList<ClipUpsert::Answered>& answered, Outcome& outcome,
                               CancellationToken cancel);
    // Writes the answers kept so far in one save and empties the list.
    QCoro::Task<void> acknowledgeClips(QList<ClipUpsert::Answered>& answered, Outcome& outcome,
                                       CancellationToken cancel);
    QCoro::Task<void> applyClipRejection(std::shared_ptr<ClipCard> card, QDateTime snapshot,
                                         QString code, PushFailureKind kind, Outcome& outcome,
                                         CancellationToken cancel);
    // Deletions go one request at a time; the records whose deletion is done are removed
    // for good together in one write at the end of the phase, also when it ends early.
    QCoro::Task<void> deleteClips(QList<QUuid> ids, QSet<QUuid> excluding, Outcome& outcome,
                                  CancellationToken cancel);
    // `settled` gets each card whose deletion is done, with the updatedAt it was sent with.
    QCoro::Task<void> sendClipDeletions(QList<QUuid> ids, QSet<QUuid> excluding,
                                        QHash<QUuid, QDateTime>& settled, Outcome& outcome,
                                        CancellationToken cancel);
    QCoro::Task<void> deleteFolders(QList<QUuid> ids, Outcome& outcome, CancellationToken cancel);
    // Removes the settled records (by id, with the updatedAt their deletion was sent with)
    // in one write off the GUI thread; a failure is recorded under `label`.
    using RemoveSettled =
        std::function<Status(ClipLocalStore& store, const QHash<QUuid, QDateTime>& settled)>;
    QCoro::Task<void> removeSettled(QHash<QUuid, QDateTime> settled, RemoveSettled remove,
                                    QString label, Outcome& outcome, CancellationToken cancel);
    QCoro::Task<void> sendFolderDeletions(QList<QUuid> ids, QHash<QUuid, QDateTime>& settled,
                                          Outcome& outcome, CancellationToken cancel);
    QSet<QUuid> foldersBeingDeleted(const QList<QUuid>& ids) const;
    // The record, or null when there is none or the look-up failed (recorded under `label`).
    template <typename Model>
    std::shared_ptr<Model> lookUp(const Result<std::shared_ptr<Model>>& found, Outcome& outcome,
                                  const QString& label) const;
    // Whether a deletion's answer settles it: success (or "not_found") while the record is
    // unchanged; otherwise the failure is recorded.
    bool settles(const BackendResult<void>& deleted, bool unchanged, Outcome& outcome,
                 const QString& label) const;

    ClipLocalStore& m_store;
    std::shared_ptr<const SyncTransport> m_transport;
    SyncMerging& m_merge;
    std::function<void(const APIError&)> m_onMaintenance;
    DefaultsSuite& m_progress;
    ClipUpsert m_clipUpsert;
    PrepareForPush m_prepareForPush;
};

} // namespace pinora
