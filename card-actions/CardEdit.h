#pragma once

#include "Error.h"
#include "Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

class ClipCard;
class ModelContext;

// Applying the editor's changes to a stored card.
namespace CardEdit {

enum class Failure {
    // The card is no longer stored, or it was soft-deleted.
    cardDeleted = 1,
    // The new content is longer than 26,214,400 bytes of UTF-8.
    contentTooLarge = 2,
};

inline const QString domain = QStringLiteral("card_edit");
Error error(Failure failure);
std::optional<Failure> failure(const Error& error);

// The values an edit may change, to be put back when its save fails.
struct CardValues {
    QString title;
    QString content;
    QString typeRawValue;
    QString canonicalMime;
    QString canonicalUTI;
    std::optional<QByteArray> representationsData;
    std::optional<QString> blobID;
    QDateTime updatedAt;
    bool needsSync = true;

    static CardValues of(const ClipCard& card);
    // Puts every value back and refreshes the preview.
    void restore(ClipCard& card) const;
};

// Makes `text` the card's whole content, typed (text, link or colour) as a pasted text
// would be, without its other representations and blob, and refreshes the preview.
void setTextContent(ClipCard& card, const QString& text);

// Whether the card is in its context, not deleted there, and a live card with `id` is
// stored. A store that cannot be read counts as no.
bool cardExists(const ClipCard& card, const QUuid& id, ModelContext& context);

// Writes a new title and/or content into the card, the caller holding the "write" lease.
// New content retypes the card (text, link or colour) and drops its other representations
// and blob. Nothing of the edit is written when the card is gone or the content too large;
// a failed save puts every edited value and the preview back. Both absent: nothing to do.
Status save(const std::shared_ptr<ClipCard>& card, const QUuid& id,
            const std::optional<QString>& title, const std::optional<QString>& content,
            ModelContext& context);

} // namespace CardEdit
} // namespace pinora
