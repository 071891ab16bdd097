/*
 * Takes one card from its stored state through to a backend answer, then writes that answer back.
 * `send` obtains the prepared body, settles where the content travels, uploads a blob if one is
 * needed, saves what a retry relies on and makes the request; `apply` merges or acknowledges the
 * answer, and `acknowledgeAll` writes several acknowledgements in one save. The caller's card
 * object can change or go away during any wait, so `send` checks it again before using it further,
 * while the store work finds its own copy by id. The `updatedAt` that was sent travels with the
 * answer and decides later whether the card is still the same version.
 */
#include "ClipUpsert.h"

#include "BackgroundStoreWork.h"
#include "ClipCard.h"
#include "ClipUpsertBody.h"
#include "ClipUpsertPayload.h"
#include "HttpTypes.h"
#include "ImageUtils.h"
#include "LeaseWait.h"
#include "Log.h"
#include "ModelContext.h"
#include "RecordMerge.h"
#include "SyncPuller.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace pinora {

namespace {

using namespace ClipUpsertPayload;

BackendError upsertCancelled()
{
    return BackendError(
        http::errors::make(http::errors::cancelled, QStringLiteral("card upsert cancelled")));
}

bool isLiveInContext(const ClipCard& card)
{
    // Both are asked because a card may have lost its context or may still have one while marked
    // deleted.
    return card.modelContext() && !card.isDeleted();
}

QCoro::Task<std::optional<QByteArray>> readOriginal(ImageStore images, QUuid clipID)
{
    // The worker gets copies of the store handle and the id, so it never touches the card, which
    // belongs to the GUI thread.
    auto future =
        QtConcurrent::run([images, clipID] { return images.data(clipID, BlobKind::original); });
    auto bytes = co_await future;
    co_return bytes;
}

QCoro::Task<QString> digestOf(QByteArray bytes)
{
    // Capturing the QByteArray by value shares its data instead of copying it, which matters for
    // content of many megabytes.
    auto future = QtConcurrent::run([bytes] { return ImageUtils::sha256Hex(bytes); });
    auto digest = co_await future;
    co_return digest;
}

// Nothing when the card is gone.
QCoro::Task<Result<std::optional<ClipUpsert::Prepared>>>
readForSend(ClipLocalStore& store, QUuid id, QString deviceID)
{
    // The store work returns only a Status, so the prepared body comes out through this shared
    // slot, read only after the work has succeeded.
    auto read = std::make_shared<std::optional<ClipUpsert::Prepared>>();
    auto reading = BackgroundStoreWork::read(
        store.context(), [id, deviceID, read](ModelContext& context) -> Status {
            FetchDescriptor<ClipCard> byID;
            byID.predicate = CardKey::id == id;
            auto found = context.fetch(byID);
            if (!found)
                return found.error();
            // An empty fetch leaves the slot empty and still succeeds, which lets the caller tell
            // a card that is gone from a read that failed.
            if (!found->isEmpty())
                *read = ClipUpsert::prepare(*found->first(), deviceID);
            return {};
        });
    const Status done = co_await reading;
    if (!done)
        co_return done.error();
    co_return std::move(*read);
}

// An answer to write, by the card's id: the write reads the card on a connection of its own.
struct Acknowledgement {
    QUuid id;
    ClipDTO answer;
    QDateTime sent;
};

Status acknowledgeIn(ClipLocalStore& store, const QList<Acknowledgement>& answers)
{
    QList<QUuid> ids;
    ids.reserve(answers.size());
    for (const Acknowledgement& answered : answers)
        ids.append(answered.id);
    // One query fetches the cards of all answers.
    FetchDescriptor<ClipCard> byID;
    byID.predicate = CardKey::id.in(ids);
    auto cards = store.context().fetch(byID);
    if (!cards)
        return cards.error();
    // The fetch promises no order and may return fewer cards than ids, so answers are matched by
    // id and not by position.
    QHash<QUuid, std::shared_ptr<ClipCard>> stored;
    for (const auto& card : std::as_const(*cards))
        stored.insert(card->id(), card);
    for (const Acknowledgement& answered : answers) {
        // A card removed meanwhile is skipped without failing the rest: with answers for A, B and
        // C and B gone, A and C are still acknowledged and saved.
        if (const auto card = stored.value(answered.id))
            acknowledge(*card, answered.answer, answered.sent);
    }
    return store.save();
}

// Whether the card was changed here, in the version sent or since, after the server
// deleted it.
bool changedAfterDeletion(const ClipUpsert::Answered& answered)
{
    // The later of the sent version and a newer local edit counts. Sent at 10:00, edited at 10:05
    // and deleted on the server at 10:03, the card is judged by 10:05.
    QDateTime changed = answered.sent;
    if (isLiveInContext(*answered.card) && answered.card->updatedAt() > changed)
        changed = answered.card->updatedAt();
    return RecordMerge::changedAfterDeletion(changed, answered.answer.updatedAt,
                                             answered.answer.deletedAt);
}

} // namespace

ClipUpsert::Prepared ClipUpsert::prepare(const ClipCard& card, const QString& deviceID)
{
    // A binary card leaves both `text` and `refused` empty. A text card sets exactly one of them,
    // and `send` raises the refusal later, so preparing never fails.
    Prepared prepared{clipUpsertBody(card, deviceID), std::nullopt, std::nullopt};
    if (!card.hasBinaryContent()) {
        auto text = textBytes(card);
        if (text)
            prepared.text = std::move(*text);
        else
            prepared.refused = text.error();
    }
    return prepared;
}

ClipUpsert::ClipUpsert(ClipLocalStore& store, std::shared_ptr<const SyncTransport> transport,
                       SyncMerging& merge, QString deviceID)
    : m_store(store), m_transport(std::move(transport)), m_merge(merge),
      m_deviceID(std::move(deviceID))
{
}

QCoro::Task<BackendResult<std::optional<ClipUpsert::Answered>>>
ClipUpsert::send(std::shared_ptr<ClipCard> card, CancellationToken cancel,
                 std::optional<Prepared> prepared) const
{
    using Sent = std::optional<Answered>;
    if (auto refused = validate(*card))
        co_return BackendError(*refused);
    // A shared pointer of its own keeps the transport alive across the waits below.
    const std::shared_ptr<const SyncTransport> transport = m_transport;
    // A card edited here since it was prepared is read again.
    if (prepared && prepared->body.updatedAt != card->updatedAt())
        prepared.reset();
    if (!prepared) {
        // The body and a text's content are read off the GUI thread: the content may be large.
        auto reading = readForSend(m_store, card->id(), m_deviceID);
        Result<std::optional<Prepared>> read = co_await reading;
        if (cancel.isCancelled())
            co_return upsertCancelled();
        if (!read)
            co_return BackendError(read.error());
        if (!*read)
            co_return Sent();
        prepared = std::move(**read);
    }
    // The card may have gone while it was read, and that is an empty result, not an error.
    if (!isLiveInContext(*card))
        co_return Sent();
    if (prepared->refused)
        co_return BackendError(*prepared->refused);
    ClipUpsertDTO body = std::move(prepared->body);
    // Taken from the body, not from the card: if the card is edited while the request is in
    // flight, this still names the version that went out.
    const QDateTime sent = body.updatedAt;
    std::optional<QByteArray> bytes = std::move(prepared->text);
    // A file that cannot be read leaves `bytes` empty, and `place` then falls back to the blob the
    // card records or refuses.
    if (card->hasBinaryContent()) {
        auto readingOriginal = readOriginal(m_store.images(), card->id());
        bytes = co_await readingOriginal;
        if (cancel.isCancelled())
            co_return upsertCancelled();
    }
    auto placed = place(*card, bytes);
    if (!placed)
        co_return BackendError(placed.error());
    Placement placement = *placed;
    // After this block the placement is inline or an existing blob. `fill` writes nothing for a
    // new blob, so leaving one here would send a body without its content.
    if (const auto* fresh = std::get_if<NewBlob>(&placement)) {
        auto hashing = digestOf(fresh->bytes);
        const QString digest = co_await hashing;
        if (cancel.isCancelled())
            co_return upsertCancelled();
        auto creating = transport->createBlob(digest, fresh->bytes.size(), cancel);
        auto ticket = co_await creating;
        if (cancel.isCancelled())
            co_return upsertCancelled();
        if (!ticket)
            co_return ticket.error();
        auto step = afterTicket(*ticket, card->blobID());
        if (!step)
            co_return BackendError(step.error());
        if (const auto* upload = std::get_if<Upload>(&*step)) {
            auto uploading = transport->uploadBlob(
                fresh->bytes, upload->ticket.url, upload->ticket.method,
                upload->ticket.headers.value_or(SyncTransport::HeaderFields()), cancel);
            auto uploaded = co_await uploading;
            if (cancel.isCancelled())
                co_return upsertCancelled();
            if (!uploaded)
                co_return uploaded.error();
            // The blob id replaces the bytes only once the upload has succeeded, so a failed
            // upload never gets recorded on the card.
            placement = ExistingBlob{upload->blobId};
        } else {
            placement = std::get<ExistingBlob>(*step);
        }
    }
    // Hashing, the ticket and the upload can take long, so the card is checked again before
    // anything is recorded for it.
    if (!isLiveInContext(*card))
        co_return Sent();
    fill(body, placement);

    std::optional<QString> blobId;
    if (const auto* blob = std::get_if<ExistingBlob>(&placement))
        blobId = blob->blobId;
    // A mark the caller saved may have been read back over since; then it is saved here.
    const bool attemptSaved = card->pushAttempted();
    // A blob placement is recorded each time, even for a card the server knows. An inline card the
    // server knows needs no write, nor does a new one whose mark is still set; a new inline card
    // whose mark was lost does.
    if (needsPreSendRecord(*card, blobId) && (blobId || !attemptSaved)) {
        auto recording = BackgroundStoreWork::write(
            nullptr, m_store, cancel, userWritePatience(),
            [id = card->id(), blobId, sent](ClipLocalStore& store) -> Status {
                auto stored = store.clip(id);
                if (!stored)
                    return stored.error();
                // A card missing from the store is no failure here; nothing is saved, and the
                // check after the wait decides whether to go on.
                if (!*stored)
                    return {};
                recordBeforeSend(**stored, blobId, sent);
                return store.save();
            });
        const Status recorded = co_await recording;
        if (cancel.isCancelled())
            co_return upsertCancelled();
        if (!recorded)
            co_return BackendError(recorded.error());
        if (!isLiveInContext(*card))
            co_return Sent();
    }

    auto sending = transport->upsertClip(card->id(), body, cancel);
    auto answer = co_await sending;
    if (cancel.isCancelled())
        co_return upsertCancelled();
    if (!answer)
        co_return answer.error();
    if (!isLiveInContext(*card))
        co_return Sent();
    // The answer goes back unapplied, so the caller can gather several before writing.
    co_return Sent(Answered{std::move(card), std::move(*answer), sent});
}

bool ClipUpsert::acknowledgesOnly(const Answered& answered)
{
    // The same decision `apply` makes, so an answer put aside for a joint save is one that `apply`
    // would not merge.
    return answerAction(answered.answer, answered.sent) == AnswerAction::acknowledge;
}

QCoro::Task<BackendResult<void>> ClipUpsert::apply(Answered answered,
                                                   CancellationToken cancel) const
{
    const AnswerAction action = answerAction(answered.answer, answered.sent);
    if (action == AnswerAction::mergeOnly && changedAfterDeletion(answered)) {
        // Removing it here would lose that change. The pull that follows the push brings
        // the deletion of its folder, whose merge keeps the card as a new one, or the
        // card's own deletion, which removes it as before.
        qCInfo(log::sync, "pushed card deleted on the server before its change here: left "
                          "for the pull");
        co_return BackendResult<void>();
    }
    if (action != AnswerAction::acknowledge) {
        auto merging = m_merge.mergeClip(answered.answer, cancel);
        const Status merged = co_await merging;
        if (cancel.isCancelled())
            co_return upsertCancelled();
        if (!merged)
            co_return BackendError(merged.error());
        // A deletion ends with the merge. After a newer version was merged, the card is
        // acknowledged only if the merge left it alive.
        if (action == AnswerAction::mergeOnly || !isLiveInContext(*answered.card))
            co_return BackendResult<void>();
    }
    // The acknowledgement reads the card after the merge, so a card whose `updatedAt` no longer
    // equals the sent one is marked known but keeps its `needsSync`.
    auto acknowledging = acknowledgeAll({answered}, cancel);
    const Status acknowledged = co_await acknowledging;
    if (!acknowledged)
        co_return BackendError(acknowledged.error());
    co_return BackendResult<void>();
}

QCoro::Task<Status> ClipUpsert::acknowledgeAll(QList<Answered> answers,
                                               CancellationToken cancel) const
{
    // Only ids and values go to the write, since the card objects belong to this thread's context.
    QList<Acknowledgement> live;
    live.reserve(answers.size());
    for (const Answered& answered : std::as_const(answers)) {
        if (isLiveInContext(*answered.card))
            live.append({answered.card->id(), answered.answer, answered.sent});
    }
    // With no card left, the call succeeds without waiting for the lease.
    if (live.isEmpty())
        co_return Status();
    auto writing =
        BackgroundStoreWork::write(nullptr, m_store, cancel, userWritePatience(),
                                   [live](ClipLocalStore& store) { return acknowledgeIn(store, live); });
    const Status written = co_await writing;
    co_return written;
}

} // namespace pinora
