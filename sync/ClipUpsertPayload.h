#pragma once

#include "APIError.h"
#include "BlobDTO.h"
#include "ClipDTO.h"
#include "Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace pinora {

class ClipCard;

// The decisions of one card's upsert, apart from the requests and the store writes that
// carry them out: whether the card may be sent, where its content travels, what a blob
// ticket asks for, and what the backend's answer does to the local card. Every refusal is
// an APIError raised before anything is sent for the card.
namespace ClipUpsertPayload {

// The content travels inside the body.
struct Inline {
    QByteArray bytes;
    friend bool operator==(const Inline&, const Inline&) = default;
};
// The content is a blob the backend already has (or is promised to have); nothing is
// hashed or uploaded.
struct ExistingBlob {
    QString blobId;
    friend bool operator==(const ExistingBlob&, const ExistingBlob&) = default;
};
// The content goes out as a blob: create it, upload it unless the ticket says otherwise.
struct NewBlob {
    QByteArray bytes;
    friend bool operator==(const NewBlob&, const NewBlob&) = default;
};
using Placement = std::variant<Inline, ExistingBlob, NewBlob>;

// "validation_failed" (400) for a card without a folder; a card in no folder cannot be
// placed on the backend.
std::optional<APIError> validate(const ClipCard& card);

// The content bytes of a text-like card: its text as UTF-8 (empty text gives no bytes and
// goes inline). "content_not_downloaded" when the text exists only on the server, since
// sending the empty local copy would wipe it there. Binary cards read their original file
// instead; this is not for them.
Result<QByteArray, APIError> textBytes(const ClipCard& card);

// Where the content goes, given the bytes that could be had (nothing when a binary card's
// original file is missing or unreadable).
// - No bytes: the card's own blob, else "missing_local_image".
// - Up to 65,536 bytes: inline, even when the card has a blob.
// - Up to 26,214,400 bytes: a blob; a binary card keeps the blob it already has.
// - More: "payload_too_large".
Result<Placement, APIError> place(const ClipCard& card, const std::optional<QByteArray>& bytes);

// What a blob ticket leaves to do.
struct Upload {
    QString blobId;
    BlobCreateResponseDTO::Upload ticket;
};
using TicketStep = std::variant<ExistingBlob, Upload>;

// The backend has the bytes when it says so, or when the ticket names the blob the card
// already records (a dedup hit): no upload then. Otherwise the ticket must carry an
// upload, else "blob_ticket_missing".
Result<TicketStep, APIError> afterTicket(const BlobCreateResponseDTO& ticket,
                                         const std::optional<QString>& cardBlobID);

// Writes the placement into the body.
void fill(ClipUpsertDTO& body, const Placement& placement);

// The record made before sending, so a failed send still leaves what the next attempt
// needs: the blob id (the image is not uploaded twice) while the card is the version sent
// and live, and pushAttempted on a card not yet known to the server. Only for a blob
// placement or a card the server does not know yet; true when a save is due.
bool needsPreSendRecord(const ClipCard& card, const std::optional<QString>& blobId);
void recordBeforeSend(ClipCard& card, const std::optional<QString>& blobId,
                      const QDateTime& sentUpdatedAt);

// What the backend's answer asks for.
enum class AnswerAction {
    // A deletion: the merge alone, no acknowledgement.
    mergeOnly,
    // The server holds a newer version: merge it, then acknowledge the card if it lives.
    mergeThenAcknowledge,
    // The server took the version sent.
    acknowledge,
};
AnswerAction answerAction(const ClipDTO& answer, const QDateTime& sentUpdatedAt);

// Marks the card known to the server. The answer's blob and size are taken, and
// needsSync cleared, only while the card is still exactly the version sent; a card edited
// while its push was in flight goes out again.
void acknowledge(ClipCard& card, const ClipDTO& answer, const QDateTime& sentUpdatedAt);

} // namespace ClipUpsertPayload
} // namespace pinora
