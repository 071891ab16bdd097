#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pinora {

// The primary type of a card. The raw values are what the store keeps and what the
// backend and the widget exchange.
enum class ClipType { text, link, richText, image, color, other };

// "text", "link", "richText", "image", "color", "other".
QString rawValue(ClipType type);

// The type whose raw value equals `raw` exactly (case-sensitive, untrimmed).
std::optional<ClipType> clipTypeFromRawValue(QStringView raw);

// All types in declaration order.
constexpr std::array<ClipType, 6> allClipTypes()
{
    return {ClipType::text,  ClipType::link,  ClipType::richText,
            ClipType::image, ClipType::color, ClipType::other};
}

// The MIME type of the card's main representation.
QString canonicalMime(ClipType type);

// Links, rich text and colours can be copied as plain text; the rest have nothing to offer.
bool supportsCopyAsPlainText(ClipType type);

// Images and other data keep bytes, not text, as their content.
bool hasBinaryContent(ClipType type);

} // namespace pinora
