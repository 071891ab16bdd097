#pragma once

#include "CardCopyFeedback.h"
#include "ClipType.h"

#include <QColor>
#include <QString>
#include <QUuid>

#include <optional>

namespace pinora {

// What one cell of the card grid is drawn from: the card's list fields, as the grid's
// list model reads them (never the card's body).
struct CardCellFields {
    QUuid id;
    QString title;
    // The stored preview.
    QString preview;
    ClipType type = ClipType::other;
    QString canonicalUTI;
    std::optional<QString> blobID;

    // A text-like card whose content is still on its way: its preview is empty while the
    // blob that will bring the text is known.
    bool isAwaitingContent() const;
};

// The rules of a card cell, apart from its drawing.
namespace CardCell {

inline constexpr int height = 158;

// The title, else (cards of type other) the name of the data's format; none otherwise.
std::optional<QString> heading(const CardCellFields& card);
// The text under the heading.
QString bodyLine(const CardCellFields& card);
// What the card is called where it is named in one line (screen readers).
QString displayTitle(const CardCellFields& card);
// Lines of body text: fewer under a heading.
int bodyLineLimit(bool hasHeading);

// A click copies the card, unless it picks it: with Ctrl held, or in selection mode.
enum class Tap { copy, togglePick };
Tap tap(bool commandHeld, bool selectionActive);

// How a copy feedback kind covers the card.
struct Overlay {
    // A symbol of the kit's table; empty for the paw (or the spinner).
    QString symbol;
    bool isInProgress = false;
    // The warning tint rather than the accent ink.
    bool isWarning = false;

    friend bool operator==(const Overlay&, const Overlay&) = default;
};
Overlay overlay(CardCopyFeedback::Kind kind);

// The colour of a colour card's swatch; none for other cards and codes that do not parse.
std::optional<QColor> swatchColor(const CardCellFields& card);

// Screen-reader texts. `ordinal` is the card's place in the pick, 0 when not picked.
QString accessibleLabel(const CardCellFields& card, bool selectionActive, int ordinal);
QString accessibleValue(const CardCellFields& card);
QString accessibleHint(bool selectionActive);

} // namespace CardCell
} // namespace pinora
