/*
 * Works out what a widget card shows from an ExtensionClip. preview() is the base: title, line
 * limit, accessibility value and swatch all build on its result, so a change there reaches them
 * too. tint() and hasLeadingArt() in turn rest on swatchColor().
 */
#include "ExtensionClipDisplay.h"

#include "CardDisplay.h"
#include "ClipTypeDisplay.h"
#include "ExtensionClip.h"
#include "Graphemes.h"

namespace pinora {

QString ExtensionClipDisplay::preview(const ExtensionClip& clip)
{
    // Waiting is tested before the type, so it also replaces the format name of a card of type
    // other.
    if (clip.isAwaitingContent)
        return CardDisplay::awaitingContentText();
    if (clip.type == ClipType::other) {
        const QString name = CardDisplay::formatName(clip.canonicalUTI);
        return leadingGraphemes(name, formatNameCharacters).toString();
    }
    return clip.previewText;
}

bool ExtensionClipDisplay::showsImage(const ExtensionClip& clip)
{
    return clip.type == ClipType::image;
}

QString ExtensionClipDisplay::displayTitle(const ExtensionClip& clip)
{
    if (!clip.title.isEmpty())
        return clip.title;
    const QString line = preview(clip);
    return line.isEmpty() ? ClipTypeDisplay::label(clip.type) : line;
}

int ExtensionClipDisplay::titleLineLimit(const ExtensionClip& clip)
{
    // Follows the preview alone: an untitled card with a preview shows it as its title and still
    // gets one line.
    return preview(clip).isEmpty() ? 2 : 1;
}

QString ExtensionClipDisplay::accessibilityValue(const ExtensionClip& clip)
{
    return clip.title.isEmpty() ? QString() : preview(clip);
}

std::optional<QColor> ExtensionClipDisplay::swatchColor(const ExtensionClip& clip)
{
    if (clip.type != ClipType::color)
        return std::nullopt;
    return ClipTypeDisplay::color(preview(clip));
}

QColor ExtensionClipDisplay::tint(const ExtensionClip& clip)
{
    if (clip.type == ClipType::color)
        return swatchColor(clip).value_or(ClipTypeDisplay::tint(ClipType::color));
    return ClipTypeDisplay::tint(clip.type);
}

bool ExtensionClipDisplay::hasLeadingArt(const ExtensionClip& clip)
{
    // An image card has art even while its content is awaited.
    return clip.type == ClipType::image || swatchColor(clip).has_value();
}

} // namespace pinora
