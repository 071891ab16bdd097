#pragma once

#include <QColor>

namespace pinora {

// A colour with one value for light and one for dark appearance.
struct DynamicColor {
    QColor light;
    QColor dark;

    QColor resolved(bool dark) const { return dark ? this->dark : light; }
};

// The brand look every screen and the widget share. All values are opaque sRGB.
namespace BrandColors {

// 0xRRGGBB; the top byte is ignored.
QColor fromHex(quint32 rgb);

// The mascot's fur, the same in both appearances, and what is drawn on it.
QColor catFur();
QColor onCatFur();
// Accent ink: highlighted card borders, copy feedback marks.
DynamicColor catInk();
// The paper of cards.
DynamicColor stickerPaper();
// The two ends of the mascot board's gradient.
DynamicColor boardTop();
DynamicColor boardBottom();

// The face of a drawn key cap, and the hard shadow under it (no blur).
QColor keycap(bool dark);
QColor keycapShadow(bool dark);

// The toast banner's corner radius.
inline constexpr double toastCornerRadius = 20;

} // namespace BrandColors
} // namespace pinora
