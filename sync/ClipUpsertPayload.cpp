/*
 * Decides each step of a card's upsert without doing any request, file access or save itself.
 * Before the request, the bytes lead to a placement, a new blob's ticket turns it into an existing
 * blob or an upload, and `fill` puts the outcome into the body. Afterwards the answer's dates
 * choose between merging and acknowledging. Only `recordBeforeSend` and `acknowledge` change the
 * card, and their caller must save it.
 */
#include "ClipUpsertPayload.h"

#include "ClipCard.h"
#include "RFC3339.h"
#include "SyncLimits.h"

namespace pinora::ClipUpsertPayload {

namespace {

// A status of -1 marks a refusal that carries no HTTP status.
APIError localError(const char* code, qint64 status = -1)
{
    return APIError{QString::fromLatin1(code), status, std::nullopt};
}

} // namespace

std::optional<APIError> validate(const ClipCard& card)
{
    if (!card.folderID())
        return localError("validation_failed", 400);
    return std::nullopt;
}

Result<QByteArray, APIError> textBytes(const ClipCard& card)
{
    // Empty text without a blob id is a card that really is empty, and it is sent as such.
    if (card.content().isEmpty() && card.blobID())
        return localError("content_not_downloaded");
    return card.content().toUtf8();
}

Result<Placement, APIError> place(const ClipCard& card, const std::optional<QByteArray>& bytes)
{
    // No bytes differs from zero bytes: an empty array has a size and is placed by it.
    if (!bytes) {
        if (auto blobID = card.blobID())
            return Placement(ExistingBlob{*blobID});
        return localError("missing_local_image");
    }
    switch (SyncLimits::placement(bytes->size())) {
    case SyncLimits::Placement::inlined:
        return Placement(Inline{*bytes});
    case SyncLimits::Placement::blob:
        // A text card gets a new blob even when it records one, since its text may have changed
        // since that blob was made.
        if (card.hasBinaryContent() && card.blobID())
            return Placement(ExistingBlob{*card.blobID()});
        return Placement(NewBlob{*bytes});
    case SyncLimits::Placement::tooLarge:
        break;
    }
    return localError("payload_too_large");
}

Result<TicketStep, APIError> afterTicket(const BlobCreateResponseDTO& ticket,
                                         const std::optional<QString>& cardBlobID)
{
    if (ticket.alreadyUploaded || cardBlobID == ticket.blobId)
        return TicketStep(ExistingBlob{ticket.blobId});
    if (!ticket.upload)
        return localError("blob_ticket_missing");
    return TicketStep(Upload{ticket.blobId, *ticket.upload});
}

void fill(ClipUpsertDTO& body, const Placement& placement)
{
    // Both fields are cleared first, so the body never carries inline content and a blob id
    // together.
    body.contentInline.reset();
    body.blobId.reset();
    if (const auto* inlined = std::get_if<Inline>(&placement))
        body.contentInline = inlined->bytes;
    else if (const auto* existing = std::get_if<ExistingBlob>(&placement))
        body.blobId = existing->blobId;
}

bool needsPreSendRecord(const ClipCard& card, const std::optional<QString>& blobId)
{
    return blobId || !card.serverKnown();
}

void recordBeforeSend(ClipCard& card, const std::optional<QString>& blobId,
                      const QDateTime& sentUpdatedAt)
{
    // After an edit or a deletion the uploaded blob no longer stands for this card's content, so
    // its id is not recorded.
    if (blobId && card.updatedAt() == sentUpdatedAt && !card.deletedAt())
        card.setBlobID(blobId);
    if (!card.serverKnown())
        card.setPushAttempted(true);
}

AnswerAction answerAction(const ClipDTO& answer, const QDateTime& sentUpdatedAt)
{
    // Tested before the dates, so a deletion is merged even when the answer is older than the
    // version sent.
    if (answer.deletedAt)
        return AnswerAction::mergeOnly;
    // Both dates are brought to wire precision, or a fraction lost in transit would look like a
    // different version.
    if (RFC3339::atWirePrecision(answer.updatedAt) > RFC3339::atWirePrecision(sentUpdatedAt))
        return AnswerAction::mergeThenAcknowledge;
    return AnswerAction::acknowledge;
}

void acknowledge(ClipCard& card, const ClipDTO& answer, const QDateTime& sentUpdatedAt)
{
    card.setServerKnown(true);
    card.setExtensionUploadPending(false);
    // Both are local dates, so they are compared in full: sent at 10:00 and edited at 10:02, the
    // card keeps `needsSync`.
    const bool unchanged = card.updatedAt() == sentUpdatedAt;
    if (unchanged &&
        RFC3339::atWirePrecision(answer.updatedAt) == RFC3339::atWirePrecision(sentUpdatedAt)) {
        // An answer without a blob clears the card's blob id, while a missing size leaves the
        // local one.
        card.setBlobID(answer.blobId);
        if (answer.byteSize)
            card.setByteSize(*answer.byteSize);
    }
    if (unchanged)
        card.setNeedsSync(false);
}

} // namespace pinora::ClipUpsertPayload
