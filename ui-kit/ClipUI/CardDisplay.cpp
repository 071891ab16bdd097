/*
 * Turns a card's fields into the strings shown for it. CardText::of copies those fields out of a
 * ClipCard, and the display functions read only that copy. They form a chain of fallbacks:
 * displayTitle takes the heading, then the waiting text, the preview and at last the type's label,
 * while bodyLine puts the waiting text first.
 */
#include "CardDisplay.h"

#include "ClipCard.h"
#include "ClipPreview.h"
#include "ClipTypeDisplay.h"
#include "HTMLPlainText.h"
#include "L10n.h"
#include "UniformType.h"

#include <QMimeDatabase>

namespace pinora {

CardText CardText::of(const ClipCard& card)
{
    return {card.title(), card.content(), card.type(), card.canonicalUTI(),
            card.isAwaitingContent()};
}

QString CardDisplay::formatName(const QString& typeIdentifier)
{
    // A type that is not found, has no MIME type, or whose MIME type the database does not know or
    // describe ends at the same foreign text.
    if (const auto type = UniformType::fromIdentifier(typeIdentifier)) {
        const QString mime = type->preferredMimeType();
        if (!mime.isEmpty()) {
            const QMimeType known = QMimeDatabase().mimeTypeForName(mime);
            if (known.isValid() && !known.comment().isEmpty())
                return known.comment();
        }
    }
    return l10n::text(QStringLiteral("clipType.other.foreign"));
}

std::optional<QString> CardDisplay::formatName(const CardText& card)
{
    if (card.type != ClipType::other)
        return std::nullopt;
    return formatName(card.canonicalUTI);
}

std::optional<QString> CardDisplay::heading(const CardText& card)
{
    if (!card.title.isEmpty())
        return card.title;
    return formatName(card);
}

QString CardDisplay::preview(const CardText& card)
{
    switch (card.type) {
    case ClipType::other:
        return card.canonicalUTI.isEmpty() ? ClipTypeDisplay::label(card.type) : card.canonicalUTI;
    case ClipType::richText:
        return HTMLPlainText::plainText(card.content, HTMLPlainText::previewScanLimit);
    default:
        return ClipPreview::prefix(card.content, previewCharacters, previewBytes);
    }
}

QString CardDisplay::displayTitle(const CardText& card)
{
    // The heading comes before the waiting text, so a titled card keeps its title while its
    // content is fetched.
    if (auto title = heading(card))
        return *title;
    if (card.isAwaitingContent)
        return awaitingContentText();
    const QString line = preview(card);
    return line.isEmpty() ? ClipTypeDisplay::label(card.type) : line;
}

QString CardDisplay::bodyLine(const CardText& card)
{
    if (card.isAwaitingContent)
        return awaitingContentText();
    const QString line = preview(card);
    // Without a title the format name is already the heading, so it is added here only for titled
    // cards.
    if (card.type == ClipType::other && !card.title.isEmpty())
        return formatName(card.canonicalUTI) + QStringLiteral(" \u00B7 ") + line;
    // A titled card may have an empty second line; only an untitled one falls back to the label.
    if (!card.title.isEmpty() || !line.isEmpty())
        return line;
    return ClipTypeDisplay::label(card.type);
}

QString CardDisplay::awaitingContentText()
{
    return l10n::text(QStringLiteral("clip.contentDownloading"));
}

} // namespace pinora
