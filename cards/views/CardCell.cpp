/*
 * Works out the texts, symbols and colours of a card cell from its fields and the selection or
 * feedback state, keeping nothing between calls. displayTitle starts from heading, and it shares
 * previewLine with bodyLine for the card's own text. The accessible labels are built on
 * displayTitle, so a changed fallback there also changes what is read aloud.
 */
#include "CardCell.h"

#include "CardDisplay.h"
#include "ClipTypeDisplay.h"
#include "L10n.h"

namespace pinora {

bool CardCellFields::isAwaitingContent() const
{
    return !hasBinaryContent(type) && blobID.has_value() && preview.isEmpty();
}

namespace CardCell {

std::optional<QString> heading(const CardCellFields& card)
{
    if (!card.title.isEmpty())
        return card.title;
    if (card.type == ClipType::other)
        return CardDisplay::formatName(card.canonicalUTI);
    return std::nullopt;
}

namespace {

// The card's own line: the stored preview, or for other data the type identifier.
QString previewLine(const CardCellFields& card)
{
    if (card.type == ClipType::other)
        return card.canonicalUTI.isEmpty() ? ClipTypeDisplay::label(card.type) : card.canonicalUTI;
    return card.preview;
}

} // namespace

QString bodyLine(const CardCellFields& card)
{
    if (card.isAwaitingContent())
        return CardDisplay::awaitingContentText();
    const QString line = previewLine(card);
    // With a title, the heading no longer shows the format name, so it goes in front of the
    // identifier here.
    if (card.type == ClipType::other && !card.title.isEmpty())
        return CardDisplay::formatName(card.canonicalUTI) + QStringLiteral(" \u00B7 ") + line;
    // A titled card may return an empty line; only an untitled one falls back to the label of its
    // type.
    if (!card.title.isEmpty() || !line.isEmpty())
        return line;
    return ClipTypeDisplay::label(card.type);
}

QString displayTitle(const CardCellFields& card)
{
    // A title wins over the waiting text here, unlike in bodyLine. Cards of type other always have
    // a heading, so below this the line is the stored preview.
    if (auto title = heading(card))
        return *title;
    if (card.isAwaitingContent())
        return CardDisplay::awaitingContentText();
    const QString line = previewLine(card);
    // Trimmed only for the test: a preview of blanks gives way to the type's label, while other
    // text keeps its outer spaces.
    return line.trimmed().isEmpty() ? ClipTypeDisplay::label(card.type) : line;
}

int bodyLineLimit(bool hasHeading)
{
    return hasHeading ? 4 : 5;
}

Tap tap(bool commandHeld, bool selectionActive)
{
    return commandHeld || selectionActive ? Tap::togglePick : Tap::copy;
}

Overlay overlay(CardCopyFeedback::Kind kind)
{
    using Kind = CardCopyFeedback::Kind;
    const QString clock = QStringLiteral("clock");
    const QString problem = QStringLiteral("exclamationmark.circle");
    // There is no default branch, so a compiler can warn about an unhandled kind. A value outside
    // the enum ends in the empty overlay below, which equals the one for copied.
    switch (kind) {
    case Kind::copied:
        return {{}, false, false};
    case Kind::downloading:
        return {{}, true, true};
    case Kind::imageLoading:
    case Kind::textDownloading:
        return {clock, false, true};
    case Kind::recognizingText:
        return {{}, true, false};
    case Kind::noTextFound:
        return {QStringLiteral("text.viewfinder"), false, true};
    case Kind::textRecognitionFailed:
    case Kind::copyFailed:
    case Kind::shareFailed:
    case Kind::clipboardChanged:
        return {problem, false, true};
    case Kind::preparingShare:
        return {{}, true, true};
    }
    return {};
}

std::optional<QColor> swatchColor(const CardCellFields& card)
{
    if (card.type != ClipType::color)
        return std::nullopt;
    return ClipTypeDisplay::color(card.preview);
}

QString accessibleLabel(const CardCellFields& card, bool selectionActive, int ordinal)
{
    if (selectionActive) {
        // The cast supplies the 64-bit integer that %lld stands for.
        if (ordinal > 0)
            return l10n::tr(QStringLiteral("a11y.pickedCard %lld %@"), qint64(ordinal),
                            displayTitle(card));
        return l10n::tr(QStringLiteral("a11y.selectCard %@"), displayTitle(card));
    }
    if (card.type == ClipType::image && card.title.isEmpty())
        return l10n::text(QStringLiteral("a11y.copyImage"));
    return l10n::tr(QStringLiteral("a11y.copyCard %@"), displayTitle(card));
}

QString accessibleValue(const CardCellFields& card)
{
    // The label of a titled image is built from its title, so the type is told here.
    if (card.type == ClipType::image && !card.title.isEmpty())
        return l10n::text(QStringLiteral("common.image"));
    return {};
}

QString accessibleHint(bool selectionActive)
{
    return l10n::text(selectionActive ? QStringLiteral("a11y.selectHint")
                                      : QStringLiteral("a11y.copyHint"));
}

} // namespace CardCell
} // namespace pinora
