/*
 * Chooses the text a search reads for a card by switching on its type; the overload for stored
 * types converts the raw value first and then takes the same path.
 */
#include "CardSearchText.h"

#include "ClipPreview.h"
#include "HTMLPlainText.h"
#include "L10n.h"

namespace pinora::CardSearchText {

namespace {
// The preview of an image card: its first characters, as cells show it.
constexpr int imagePreviewCharacters = 1000;
constexpr int imagePreviewBytes = 2048;
} // namespace

QString of(ClipType type, QStringView content, QStringView canonicalUTI)
{
    switch (type) {
    case ClipType::text:
    case ClipType::link:
    case ClipType::color:
        return content.toString();
    case ClipType::image:
        return ClipPreview::prefix(content, imagePreviewCharacters, imagePreviewBytes);
    // The identifier wins whenever there is one, so the localised name is only a fallback.
    case ClipType::other:
        return canonicalUTI.isEmpty() ? l10n::text(QStringLiteral("clipType.other"))
                                      : canonicalUTI.toString();
    case ClipType::richText:
        return HTMLPlainText::plainText(content, HTMLPlainText::previewScanLimit);
    }
    // Reached only by a value that matches no case, which yields an empty text.
    return {};
}

QString of(QStringView rawType, QStringView content, QStringView canonicalUTI)
{
    return of(clipTypeFromRawValue(rawType).value_or(ClipType::other), content, canonicalUTI);
}

} // namespace pinora::CardSearchText
