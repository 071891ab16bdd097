#pragma once

#include <QPointF>

#include <array>

// Where everything of the first-run onboarding sits, from the window's size alone, so the
// views only bind and the numbers can be checked without pixels.
namespace pinora::OnboardingGeometry {

// The pages in the order they are shown; not the order the steps were first listed in.
enum class Step { copy, menuBar, widget, sync, access, login };
inline constexpr int pageCount = 6;
inline constexpr int lastPage = pageCount - 1;
inline constexpr std::array<Step, pageCount> steps{Step::copy, Step::menuBar, Step::widget,
                                                   Step::sync, Step::access, Step::login};
int indexOf(Step step);
inline const int accessIndex = indexOf(Step::access);
inline const int loginIndex = indexOf(Step::login);

// 0 at 375 x 647 points and below, 1 from 393 x 700 on; 0 for a size not yet resolved.
double sizeFactor(double width, double height);

// The pager's content area for a window of `width` x `height` inside its insets.
struct Pager {
    double contentWidth = 0;  // Wc
    double contentHeight = 0; // Hc
    double scale = 1;         // s
    double margin = 0;        // m, above and below the centred content
    double factor = 0;        // c
    double loginSplit = 0;    // L, from the window's top edge
    double sheetTop = 0;      // in content points
    double mascotHeight = 0;
    double mascotOffsetX = 0;
    double footerSpacing = 22;
    double footerBottomPadding = 28;
    double topInset = 0;

    // The panel's top edge behind page `page`, in window points.
    double split(int page) const;
    // Header band of a page in content points: top padding, illustration and 16 points.
    double headerHeight(Step step) const;
};
Pager pager(double width, double height, double topInset = 0, double bottomInset = 0);

// The strip's offset while a finger pulls by `translation`: a quarter of it past either end.
double dragOffset(int page, double translation);
// A drag begins only once the pointer has moved more than this far.
inline constexpr double dragStartDistance = 18;
bool dragStarts(double dx, double dy);
// The page after a drag of `translation` ends: a change only beyond a fifth of the width.
int pageAfterDrag(int page, double translation, double contentWidth);
// In page widths: 0 for the current page at rest, +1 for the next one.
double parallax(int index, int page, double drag, double contentWidth);

// One explanatory page laid out in `width` x `height` points.
struct Page {
    double factor = 0;           // clamped size factor
    double ratio = 0.42;         // r
    double illustration = 0;     // A
    double textMaxHeight = 0;    // T
    double textGap = 28;         // G
    double topPadding = 52;      // P
    double bottomRoom = 98;      // B
    double footerRoom = 0;       // F
    double textTopPadding = 0;
    double illustrationScale = 1;
};
Page page(double width, double height, bool hasFooter);

// The six twinkling glyphs around the sign-in mascot.
struct Spark {
    double x, y, scale, offset, period;
    bool brandTint; // the brand blue; the near-white foreground otherwise
};
inline constexpr std::array<Spark, 6> sparks{{{0.09, 0.26, 1.0, 0, 1.5, false},
                                              {0.2, 0.6, 0.62, 0.32, 1.1, true},
                                              {0.5, 0.02, 0.55, 0.46, 1.3, false},
                                              {0.74, 0.09, 0.8, 0.14, 1.7, true},
                                              {0.91, 0.33, 0.95, 0.08, 1.9, false},
                                              {0.96, 0.63, 0.58, 0.38, 1.2, true}}};
double sparkUnit(double height);
QPointF sparkCentre(int index, double width, double height);
double sparkFontSize(int index, double height);

// The sync page's devices on their ring of radius 66: phone on top, computer lower left,
// Android phone lower right.
inline constexpr double syncRingRadius = 66;
QPointF syncChipOffset(int index);

// A spring of `response` seconds and `damping` fraction as a duration and easing curve:
// the time it takes to settle within 2 %, and an overshooting curve only when it rings.
struct Easing {
    int durationMs = 0;
    int type = 0;          // a QEasingCurve::Type
    double overshoot = 0;  // for OutBack
};
Easing springEasing(double response, double damping);

} // namespace pinora::OnboardingGeometry
