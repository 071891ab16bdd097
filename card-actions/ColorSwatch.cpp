/*
 * Chooses black or white text for a colour by the contrast ratio each would have on it. The colour
 * is first blended with the background by its alpha, then reduced to a relative luminance.
 */
#include "ColorSwatch.h"

#include "ColorCode.h"

#include <cmath>

namespace pinora::ColorSwatch {

namespace {

double linear(double c)
{
    // Undoes the sRGB transfer curve for a component from 0 to 1; luminance weights hold only for
    // linear light.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QString label(const QString& code)
{
    const auto parsed = ColorCode::components(code);
    return parsed ? ColorCode::hex(parsed->r, parsed->g, parsed->b, parsed->a) : code;
}

LabelColor contrastColor(const QColor& color, const QColor& background)
{
    const QColor c = color.toRgb();
    const QColor b = background.toRgb();
    const double a = c.alphaF();
    auto composite = [a](double back, double front) { return back * (1 - a) + front * a; };
    const double luminance = 0.2126 * linear(composite(b.redF(), c.redF())) +
                             0.7152 * linear(composite(b.greenF(), c.greenF())) +
                             0.0722 * linear(composite(b.blueF(), c.blueF()));
    const double u = luminance + 0.05;
    // Compares contrast with black to contrast with white. Opaque red has luminance 0.2126, so u
    // is 0.2626 and the ratios are about 5.25 and 4.0: black.
    return u / 0.05 >= 1.05 / u ? LabelColor::black : LabelColor::white;
}

QColor paper(bool dark)
{
    return dark ? QColor(0x17, 0x2A, 0x36) : QColor(Qt::white);
}

bool labelIsWhite(const QColor& color, bool dark)
{
    return contrastColor(color, paper(dark)) == LabelColor::white;
}

} // namespace pinora::ColorSwatch
