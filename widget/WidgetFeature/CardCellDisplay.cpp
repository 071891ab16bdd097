/*
 * Answers the questions a view asks about one card by sorting it on type, title and swatch colour.
 * Text and colour rules come from ExtensionClipDisplay, and the click link from AppLink. Nothing
 * is stored between calls.
 */
#include "CardCellDisplay.h"

#include "AppLink.h"
#include "ExtensionClip.h"
#include "ExtensionClipDisplay.h"
#include "L10n.h"

namespace pinora::CardCellDisplay {

namespace {

bool isUntitledImage(const ExtensionClip& clip)
{
    return clip.type == ClipType::image && clip.title.isEmpty();
}

} // namespace

Layout layout(const ExtensionClip& clip)
{
    return isUntitledImage(clip) ? Layout::imageTile : Layout::standardRow;
}

LeadingArt leadingArt(const ExtensionClip& clip)
{
    // Type is tested first, so an image card never reaches the swatch test.
    if (clip.type == ClipType::image)
        return LeadingArt::image;
    if (ExtensionClipDisplay::swatchColor(clip))
        return LeadingArt::swatch;
    return LeadingArt::none;
}

double textLeadingPadding(const ExtensionClip& clip)
{
    return ExtensionClipDisplay::hasLeadingArt(clip) ? 8 : 12;
}

QString accessibilityLabel(const ExtensionClip& clip)
{
    if (isUntitledImage(clip))
        return l10n::text(QStringLiteral("common.image"));
    return ExtensionClipDisplay::displayTitle(clip);
}

QString accessibilityValue(const ExtensionClip& clip)
{
    // A titled image is labelled with its title, so its kind has to be told here; an untitled one
    // has it in the label already.
    if (clip.type == ClipType::image && !clip.title.isEmpty())
        return l10n::text(QStringLiteral("common.image"));
    return ExtensionClipDisplay::accessibilityValue(clip);
}

QString linkText(const ExtensionClip& clip)
{
    return AppLink::copy(clip.id).urlText();
}

} // namespace pinora::CardCellDisplay
