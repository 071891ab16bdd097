#pragma once

#include <QColor>
#include <QString>

// What a colour card's swatch shows: its code, and the label colour that reads best on it.
namespace pinora::ColorSwatch {

enum class LabelColor { black, white };

// The code as the six- or eight-digit upper-case form when it parses, else unchanged.
QString label(const QString& code);

// Black or white, whichever contrasts more with `color` laid over `background` (the card
// paper of the current appearance); a tie gives black.
LabelColor contrastColor(const QColor& color, const QColor& background);

// The card paper: white in the light appearance, #172A36 in the dark one.
QColor paper(bool dark);

// Whether a swatch of `color` on the card paper of the appearance takes a white label.
bool labelIsWhite(const QColor& color, bool dark);

} // namespace pinora::ColorSwatch
