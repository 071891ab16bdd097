/*
 * Keeps the look of each card type in one table, style(), from which the public functions each
 * pick a field. The functions that return a text pass the picked key on to the string table at
 * each call. color() stands apart: it parses a colour code and does not use the table.
 */
#include "ClipTypeDisplay.h"

#include "ColorCode.h"
#include "L10n.h"

namespace pinora {
namespace {

struct TypeStyle {
    const char* labelKey;
    const char* iconName;
    QRgb tint;
    const char* loadingMessageKey;
};

TypeStyle style(ClipType type)
{
    switch (type) {
    case ClipType::text:
        return {"clipType.text", "text.alignleft", 0xFF007AFF, "toast.textDownloading"};
    case ClipType::link:
        return {"clipType.link", "link", 0xFF5856D6, "toast.textDownloading"};
    case ClipType::richText:
        return {"clipType.richText", "doc.richtext", 0xFFAF52DE, "toast.textDownloading"};
    case ClipType::image:
        return {"clipType.image", "photo", 0xFFFF9500, "toast.imageLoading"};
    case ClipType::color:
        return {"clipType.color", "paintpalette", 0xFFFF2D55, "toast.textDownloading"};
    // There is no default, so a compiler that checks switches can point out a type without a row.
    // The return below also serves values outside the enum.
    case ClipType::other:
        break;
    }
    return {"clipType.other", "square.dashed", 0xFF8E8E93, "toast.contentLoading"};
}

} // namespace

QString ClipTypeDisplay::labelKey(ClipType type)
{
    return QLatin1String(style(type).labelKey);
}

QString ClipTypeDisplay::label(ClipType type)
{
    return l10n::text(labelKey(type));
}

QString ClipTypeDisplay::iconName(ClipType type)
{
    return QLatin1String(style(type).iconName);
}

QColor ClipTypeDisplay::tint(ClipType type)
{
    // fromRgba keeps the alpha byte, 0xFF in each row, so the tints are opaque.
    return QColor::fromRgba(style(type).tint);
}

QString ClipTypeDisplay::loadingMessageKey(ClipType type)
{
    return QLatin1String(style(type).loadingMessageKey);
}

QString ClipTypeDisplay::loadingMessage(ClipType type)
{
    return l10n::text(loadingMessageKey(type));
}

std::optional<QColor> ClipTypeDisplay::color(QStringView colorCode)
{
    const auto parts = ColorCode::components(colorCode);
    if (!parts)
        return std::nullopt;
    return QColor::fromRgbF(float(parts->r), float(parts->g), float(parts->b), float(parts->a));
}

} // namespace pinora
