#pragma once

#include "ClipType.h"

#include <QString>
#include <QStringView>

// The short text stored with a card for lists, the panel and the widget.
namespace pinora::ClipPreview {

// Characters (grapheme clusters) and UTF-8 bytes of a stored preview.
inline constexpr int storedLength = 200;
inline constexpr int storedMaxBytes = 2048;
// The preview of a card with content but nothing readable in it; a non-empty preview
// also keeps the backfill from picking the card up again.
inline const QString noReadableText = QStringLiteral(" ");

// The preview to store for a card of `type` with `content`.
QString text(QStringView content, ClipType type);

// The readable start of `text` within `characters` grapheme clusters and `maxBytes`
// UTF-8 bytes: leading whitespace skipped, a single cluster too large for the byte
// budget passed over, and surrounding whitespace trimmed.
QString prefix(QStringView text, int characters, int maxBytes);

} // namespace pinora::ClipPreview
