/*
 * Supplies the fixed colours, and scales the mascot's height and offset from the sizes passed in.
 */
#include "OnboardingStyle.h"

#include <algorithm>

namespace pinora {

QColor OnboardingPalette::headerBackground()
{
    static const QColor colour(0x3B, 0x46, 0x52);
    return colour;
}

QColor OnboardingPalette::panelBackground()
{
    static const QColor colour(0x27, 0x29, 0x2D);
    return colour;
}

QColor OnboardingPalette::foreground()
{
    static const QColor colour(0xF9, 0xF9, 0xF9);
    return colour;
}

double OnboardingMetric::mascotHeight(double headerHeight, double canvasWidth)
{
    // A header 400 high on a canvas 400 wide gives min(245, 352 / 1.3622 ≈ 258.4), so the header
    // decides.
    return std::min(headerHeight * 0.6125, (canvasWidth - 48) / mascotAspectRatio);
}

double OnboardingMetric::mascotOffsetX(double canvasWidth)
{
    return canvasWidth * 0.015945273631840798;
}

} // namespace pinora
