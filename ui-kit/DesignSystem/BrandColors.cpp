/*
 * Holds the brand's colour values. The fixed ones are built from hex on the first call, kept in
 * function statics and returned as copies; the key cap colours are made anew for the appearance
 * asked for.
 */
#include "BrandColors.h"

namespace pinora {

QColor BrandColors::fromHex(quint32 rgb)
{
    // 0x2ACCFF gives red 42, green 204 and blue 255.
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QColor BrandColors::catFur()
{
    static const QColor colour = fromHex(0x2ACCFF);
    return colour;
}

QColor BrandColors::onCatFur()
{
    static const QColor colour = fromHex(0x05364B);
    return colour;
}

DynamicColor BrandColors::catInk()
{
    static const DynamicColor colour{fromHex(0x0090C4), fromHex(0x2ACCFF)};
    return colour;
}

DynamicColor BrandColors::stickerPaper()
{
    static const DynamicColor colour{fromHex(0xFFFFFF), fromHex(0x172A36)};
    return colour;
}

DynamicColor BrandColors::boardTop()
{
    static const DynamicColor colour{fromHex(0x12B7E6), fromHex(0x06485F)};
    return colour;
}

DynamicColor BrandColors::boardBottom()
{
    static const DynamicColor colour{fromHex(0x05405C), fromHex(0x02161F)};
    return colour;
}

QColor BrandColors::keycap(bool dark)
{
    return dark ? QColor::fromRgbF(0.27f, 0.27f, 0.27f) : QColor(Qt::white);
}

QColor BrandColors::keycapShadow(bool dark)
{
    // Black in both appearances; only the alpha differs, 40% in dark and 18% in light.
    return QColor::fromRgbF(0, 0, 0, dark ? 0.4f : 0.18f);
}

} // namespace pinora
