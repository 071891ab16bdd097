#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace pinora {

struct ExtensionClip;

// What a widget card shows, from the reduced record the widget reads.
namespace ExtensionClipDisplay {

// Most characters of a format name on a card of type other.
inline constexpr int formatNameCharacters = 120;
// The corner radius of a widget card, and of the two leading corners of its art.
inline constexpr double cardCornerRadius = 10;
inline constexpr double leadingArtCornerRadius = 10;

QString preview(const ExtensionClip& clip);
bool showsImage(const ExtensionClip& clip);
QString displayTitle(const ExtensionClip& clip);
// Two lines for the title when there is no preview line below it.
int titleLineLimit(const ExtensionClip& clip);
// The preview line, or nothing to add when the title line already shows it.
QString accessibilityValue(const ExtensionClip& clip);
// The colour of a colour card whose preview is a colour code.
std::optional<QColor> swatchColor(const ExtensionClip& clip);
// The type's tint; a colour card takes its own colour, pink when it has none.
QColor tint(const ExtensionClip& clip);
bool hasLeadingArt(const ExtensionClip& clip);

} // namespace ExtensionClipDisplay
} // namespace pinora
