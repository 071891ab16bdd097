#pragma once

#include <QString>
#include <QUrl>

namespace pinora {

struct ExtensionClip;

// How one widget card cell is drawn and announced. An image card without a title is a
// picture tile; every other card is a row of leading art, title and preview.
namespace CardCellDisplay {

enum class Layout { imageTile, standardRow };
enum class LeadingArt { none, image, swatch };

Layout layout(const ExtensionClip& clip);
// What the standard row shows at its leading edge: the thumbnail (or its placeholder) of
// an image card, the colour of a colour card whose code parses, or nothing.
LeadingArt leadingArt(const ExtensionClip& clip);
// The text column's leading padding: closer beside leading art than on a bare card.
double textLeadingPadding(const ExtensionClip& clip);

QString accessibilityLabel(const ExtensionClip& clip);
QString accessibilityValue(const ExtensionClip& clip);

// The link a click opens: "pinora://copy?id=<UUID>", which has Pinora copy the card.
QString linkText(const ExtensionClip& clip);

} // namespace CardCellDisplay
} // namespace pinora
