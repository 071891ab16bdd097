/*
 * Computes the onboarding's positions and sizes with functions that keep no state. pager() fits
 * the content area into the window and fills a Pager, whose split() and headerHeight() rely on
 * those fields; page() lays out a single page by the same size factor. The rest covers drags,
 * sparks, sync chips and the translation of springs into easing curves.
 */
#include "OnboardingGeometry.h"

#include "OnboardingStyle.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pinora::OnboardingGeometry {

namespace {

double clamp01(double value)
{
    // NaN compares false both ways and so falls through to 0.
    if (!(value > 0))
        return 0;
    return std::min(value, 1.0);
}

} // namespace

int indexOf(Step step)
{
    const auto found = std::find(steps.begin(), steps.end(), step);
    return found == steps.end() ? lastPage : int(found - steps.begin());
}

double sizeFactor(double width, double height)
{
    // The tighter dimension decides: 384 x 700 gives min(0.5, 1) = 0.5.
    return clamp01(std::min((width - 375) / 18, (height - 647) / 53));
}

double Pager::headerHeight(Step step) const
{
    // The same 0.74 that page() applies when there is a footer; the header formulas of both must
    // agree, or the panel edge no longer meets the page's content.
    const double k = step == Step::access ? 0.74 : 1;
    // With height 800 and factor 1 this is 72 + 400 + 16 = 488, and 384 for the access step.
    return std::max(52.0, 0.09 * contentHeight)
        + std::min((0.42 + 0.08 * factor) * contentHeight, 400.0) * k + 16;
}

double Pager::split(int page) const
{
    if (page == loginIndex)
        return loginSplit;
    return topInset + margin + headerHeight(steps[std::clamp(page, 0, lastPage)]) * scale;
}

Pager pager(double width, double height, double topInset, double bottomInset)
{
    Pager p;
    p.topInset = topInset;
    p.contentWidth = std::min(600.0, std::max(1.0, width));
    // Floored like the width: a window of height 0 would otherwise scale by 0 / 0.
    p.contentHeight = std::min(820.0, std::max(1.0, height));
    // A 390 x 1000 window has content of 390 x 820 and scale 1, leaving a margin of 90 above and
    // below.
    p.scale = std::min({height / p.contentHeight, width / p.contentWidth, 1.45});
    if (!(p.scale > 0))
        p.scale = 0;
    // Keeps the divisions below finite when the scale is 0.
    const double divisor = std::max(p.scale, 0.001);
    p.margin = (height - p.contentHeight * p.scale) / 2;
    p.factor = sizeFactor(p.contentWidth, p.contentHeight);

    const double full = height + topInset + bottomInset;
    // The sheet gets 420 points, but the split never falls below the middle: a full height of 800
    // gives 380, 1000 gives 500 rather than 580.
    p.loginSplit = std::min(std::max(0.0, full - 420), full / 2);
    p.sheetTop = (p.loginSplit - topInset - p.margin) / divisor;
    p.mascotHeight = p.scale
        * OnboardingMetric::mascotHeight(p.loginSplit / divisor, p.contentWidth);
    p.mascotOffsetX = OnboardingMetric::mascotOffsetX(p.contentWidth) * p.scale;

    const double d = 8 * (1 - p.factor);
    p.footerSpacing = 22 - d;
    p.footerBottomPadding = 28 - d;
    return p;
}

double dragOffset(int page, double translation)
{
    const bool pastEnd = (page == 0 && translation > 0) || (page == lastPage && translation < 0);
    return pastEnd ? 0.25 * translation : translation;
}

bool dragStarts(double dx, double dy)
{
    return std::hypot(dx, dy) > dragStartDistance;
}

int pageAfterDrag(int page, double translation, double contentWidth)
{
    // At width 400 the threshold is 80: -81 goes to the next page, exactly -80 stays.
    const double threshold = 0.2 * contentWidth;
    if (translation < -threshold)
        return std::min(page + 1, lastPage);
    if (translation > threshold)
        return std::max(page - 1, 0);
    return page;
}

double parallax(int index, int page, double drag, double contentWidth)
{
    return (index - page) - drag / std::max(1.0, contentWidth);
}

Page page(double width, double height, bool hasFooter)
{
    Page p;
    p.factor = sizeFactor(width, height);
    p.ratio = 0.42 + 0.08 * p.factor;
    p.illustration = std::min(p.ratio * height, 400.0) * (hasFooter ? 0.74 : 1);
    p.textGap = 28 + 20 * p.factor;
    p.topPadding = std::max(52.0, 0.09 * height);
    p.footerRoom = hasFooter ? 72 : 0;
    const double d = 8 * (1 - p.factor);
    p.bottomRoom = 114 - 2 * d;
    // The text gets what the other bands leave, but at least 120: at 393 x 700 without a footer
    // 113 remain, so the floor applies.
    p.textMaxHeight = std::max(120.0, height - p.textGap - p.illustration - p.topPadding
                                          - p.bottomRoom - 12 - p.footerRoom);
    p.textTopPadding = 20 * p.factor;
    p.illustrationScale = std::min(p.illustration / 300, 1.28);
    return p;
}

double sparkUnit(double height)
{
    return 0.13 * height;
}

QPointF sparkCentre(int index, double width, double height)
{
    // at() throws for an index outside the table, a negative one included, so callers check the
    // range first.
    const Spark& spark = sparks.at(std::size_t(index));
    return {spark.x * width, spark.y * height};
}

double sparkFontSize(int index, double height)
{
    return sparkUnit(height) * sparks.at(std::size_t(index)).scale;
}

QPointF syncChipOffset(int index)
{
    // Window y grows downwards, so -90 degrees is the top: (0, -66).
    static constexpr std::array<double, 3> degrees{-90, 150, 30};
    const double a = degrees.at(std::size_t(index)) * std::numbers::pi / 180;
    return {syncRingRadius * std::cos(a), syncRingRadius * std::sin(a)};
}

Easing springEasing(double response, double damping)
{
    Easing e;
    // The lower bound avoids a division by zero in the duration; damping above 1 is treated as 1.
    const double zeta = std::clamp(damping, 0.05, 1.0);
    const double omega = 2 * std::numbers::pi / std::max(response, 0.01);
    // Four time constants: response 0.5 and damping 0.8 give about 398 ms.
    e.durationMs = int(std::lround(1000 * 4 / (zeta * omega)));
    // Above 0.7 the overshoot is under 5 % and reads as none.
    if (zeta >= 0.7) {
        e.type = QEasingCurve::OutCubic;
    } else {
        e.type = QEasingCurve::OutBack;
        // OutBack overshoots by about 10 % at 1.70158, so the spring's own overshoot is scaled
        // against 0.1. Damping 0.5 overshoots by about 16 %, giving roughly 2.77.
        e.overshoot = 1.70158 * std::exp(-std::numbers::pi * zeta / std::sqrt(1 - zeta * zeta))
            / 0.1;
    }
    return e;
}

} // namespace pinora::OnboardingGeometry
