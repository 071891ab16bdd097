/*
 * Pins the onboarding's layout and drag arithmetic to literal numbers by calling the geometry
 * functions directly, with no window or QML. The pager tests turn a window size into content size,
 * scale, margin and a split per page. The drag tests turn finger movement into a strip offset, a
 * page change and a parallax. The rest cover a single page's layout, the spark and chip positions
 * and the conversion of springs to easings. Pages appear as bare indexes 0 to 5, so reordering the
 * steps affects almost every table here.
 */
#include "OnboardingGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pinora;
namespace G = OnboardingGeometry;

namespace {

// Absolute tolerance; the table values are rounded to a few decimals, so exact comparison would
// fail.
constexpr double eps = 1e-3;

} // namespace

TEST(OnboardingGeometry, PagesShowInTheirOwnOrderNotTheStepsDeclarationOrder)
{
    const std::array<G::Step, 6> expected{G::Step::copy,  G::Step::menuBar, G::Step::widget,
                                          G::Step::sync,  G::Step::access,  G::Step::login};
    EXPECT_EQ(G::steps, expected);
    // The two named indexes must move with the list: access is fifth and login sixth, counted from
    // zero. Later tests pass 4 and 5 directly.
    EXPECT_EQ(G::accessIndex, 4);
    EXPECT_EQ(G::loginIndex, 5);
}

TEST(OnboardingGeometry, PagerContentAreaSplitAndMascotFollowTheWindow)
{
    struct Case {
        double w, h;
        double contentWidth, contentHeight, scale, margin, factor;
        double explanatorySplit, accessSplit, loginSplit, sheetTop;
        double footerSpacing, footerBottomPadding;
    };
    // The login split is the height less 420: 700 gives 280, 647 gives 227, 820 gives 400. At 900
    // wide the content stays 600 wide and the scale stays 1, because the height leaves no room to
    // grow. The 375x647 row is the compact end, where the factor is 0 and the footer tightens.
    const Case cases[] = {
        {896, 700, 600, 700, 1, 0, 1, 429, 338, 280, 280, 22, 28},
        {375, 647, 375, 647, 1, 0, 0, 345.97, 275.3176, 227, 227, 14, 20},
        {600, 820, 600, 820, 1, 0, 1, 489.8, 385.8, 400, 400, 22, 28},
        {900, 820, 600, 820, 1, 0, 1, 489.8, 385.8, 400, 400, 22, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const G::Pager p = G::pager(c.w, c.h);
        EXPECT_NEAR(p.contentWidth, c.contentWidth, eps);
        EXPECT_NEAR(p.contentHeight, c.contentHeight, eps);
        EXPECT_NEAR(p.scale, c.scale, eps);
        EXPECT_NEAR(p.margin, c.margin, eps);
        EXPECT_NEAR(p.factor, c.factor, eps);
        // Pages 0 to 3 share one split; only the consent and sign-in pages have their own.
        for (int page : {0, 1, 2, 3})
            EXPECT_NEAR(p.split(page), c.explanatorySplit, eps) << page;
        EXPECT_NEAR(p.split(4), c.accessSplit, eps);
        EXPECT_NEAR(p.split(5), c.loginSplit, eps);
        EXPECT_NEAR(p.sheetTop, c.sheetTop, eps);
        EXPECT_NEAR(p.footerSpacing, c.footerSpacing, eps);
        EXPECT_NEAR(p.footerBottomPadding, c.footerBottomPadding, eps);
    }
}

TEST(OnboardingGeometry, TheSignInMascotStandsOnTheLoginSplit)
{
    const G::Pager p = G::pager(896, 700);
    EXPECT_NEAR(p.mascotHeight, 171.5, eps);
    EXPECT_NEAR(p.mascotOffsetX, 9.567, eps);
}

TEST(OnboardingGeometry, LargeWindowsScaleTheDesignSizeUpToALimitAndCentreIt)
{
    // The window is twice 600x820, but the scale stops at 1.45. The scaled height is 820 * 1.45 =
    // 1189, and half of the remaining 451 is the 225.5 margin.
    const G::Pager p = G::pager(1200, 1640);
    EXPECT_NEAR(p.contentWidth, 600, eps);
    EXPECT_NEAR(p.contentHeight, 820, eps);
    EXPECT_NEAR(p.scale, 1.45, eps);
    EXPECT_NEAR(p.margin, 225.5, eps);
    // The sign-in content starts on the split once scaled and centred.
    EXPECT_NEAR(p.margin + p.sheetTop * p.scale, p.loginSplit, eps);
}

TEST(OnboardingGeometry, LoginSplitFromTheFullWindowHeightIncludingInsets)
{
    struct Case {
        double h, top, bottom, split;
    };
    // Insets are added back before 420 is subtracted: 660 + 30 + 10 - 420 = 280, the same as a
    // plain 700. A height of 400 would give -20 and is held at 0.
    const Case cases[] = {{840, 0, 0, 420}, {700, 0, 0, 280}, {400, 0, 0, 0}, {660, 30, 10, 280}};
    for (const Case& c : cases)
        EXPECT_NEAR(G::pager(600, c.h, c.top, c.bottom).loginSplit, c.split, eps) << c.h;
}

TEST(OnboardingGeometry, AnEmptyWindowGivesFiniteNumbers)
{
    // Each dimension is zero alone and then both together, since either could end up as a divisor.
    // Content sizes are held to at least 1.
    for (auto [w, h] : {std::pair{0.0, 0.0}, std::pair{0.0, 700.0}, std::pair{896.0, 0.0}}) {
        const G::Pager p = G::pager(w, h);
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        EXPECT_GE(p.contentWidth, 1);
        EXPECT_GE(p.contentHeight, 1);
        for (double v : {p.scale, p.margin, p.factor, p.loginSplit, p.sheetTop, p.mascotHeight,
                         p.mascotOffsetX, p.split(0), p.split(4), p.split(5)})
            EXPECT_TRUE(std::isfinite(v)) << v;
    }
}

TEST(OnboardingGeometry, DragFollowsTheFingerAndResistsPastTheEnds)
{
    struct Case {
        int page;
        double translation, offset;
    };
    // On a middle page the offset equals the translation. Pulling outward at either end moves the
    // strip a quarter as far, so 200 on page 0 gives 50, while dragging inward from an end is not
    // damped.
    const Case cases[] = {{0, 200, 50},  {0, -200, -200}, {3, 200, 200},
                          {3, -200, -200}, {5, -200, -50}, {5, 200, 200}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(G::dragOffset(c.page, c.translation), c.offset)
            << c.page << " " << c.translation;

    // The threshold is a straight-line distance and exactly 18 is not enough. Moving 13 on both
    // axes gives about 18.4, so a diagonal starts a drag although neither axis reaches 18.
    EXPECT_FALSE(G::dragStarts(18, 0));
    EXPECT_FALSE(G::dragStarts(0, -18));
    EXPECT_TRUE(G::dragStarts(18.5, 0));
    EXPECT_TRUE(G::dragStarts(13, 13));
}

TEST(OnboardingGeometry, OnlyADragBeyondAFifthOfTheWidthChangesThePage)
{
    struct Case {
        int page;
        double translation;
        int after;
    };
    // A fifth of 600 is 120, and the comparison is strict: 120 stays, 121 turns. A leftward drag
    // goes forward, and the result is held within pages 0 and 5.
    const Case cases[] = {{2, -120, 2}, {2, -121, 3}, {2, 120, 2}, {2, 121, 1},
                          {5, -300, 5}, {0, 300, 0},  {4, -121, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(G::pageAfterDrag(c.page, c.translation, 600), c.after)
            << c.page << " " << c.translation;
}

TEST(OnboardingGeometry, ParallaxCountsPageWidthsAgainstTheDrag)
{
    EXPECT_DOUBLE_EQ(G::parallax(2, 2, 0, 600), 0);
    EXPECT_DOUBLE_EQ(G::parallax(3, 2, 0, 600), 1);
    EXPECT_DOUBLE_EQ(G::parallax(1, 2, 0, 600), -1);
    // Page distance minus drag over width: (3 - 2) + 300 / 600 = 1.5.
    EXPECT_DOUBLE_EQ(G::parallax(3, 2, -300, 600), 1.5);
    EXPECT_DOUBLE_EQ(G::parallax(2, 2, 150, 600), -0.25);
}

TEST(OnboardingGeometry, PageLayoutSizesTheIllustrationAndTheText)
{
    struct Case {
        double w, h;
        bool footer;
        double ratio, illustration, topPadding, textGap, bottomRoom, textMax, scale;
    };
    // In the first row 0.42 * 647 = 271.74 and the top padding is 0.09 * 647 = 58.23. The third
    // row would be 500 at half height but is capped at 400. The footer row has a smaller
    // illustration, yet its text gains only 32 because the footer takes room too.
    const Case cases[] = {
        {375, 647, false, 0.42, 271.74, 58.23, 28, 98, 179.03, 0.9058},
        {393, 700, false, 0.5, 350, 63, 48, 114, 120, 1.1667},
        {600, 1000, false, 0.5, 400, 90, 48, 114, 336, 1.28},
        {600, 1000, true, 0.5, 296, 90, 48, 114, 368, 0.9867},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " footer " << c.footer);
        const G::Page p = G::page(c.w, c.h, c.footer);
        EXPECT_NEAR(p.ratio, c.ratio, eps);
        EXPECT_NEAR(p.illustration, c.illustration, eps);
        EXPECT_NEAR(p.topPadding, c.topPadding, eps);
        EXPECT_NEAR(p.textGap, c.textGap, eps);
        EXPECT_NEAR(p.bottomRoom, c.bottomRoom, eps);
        EXPECT_NEAR(p.textMaxHeight, c.textMax, eps);
        EXPECT_NEAR(p.illustrationScale, c.scale, 1e-3);
    }
}

TEST(OnboardingGeometry, AnUnresolvedSizeCountsAsASmallPage)
{
    // NaN compares false with everything, so an ordinary range check can let it through. The
    // fields checked here must land on the compact values, as in the 375x647 row above.
    const G::Page p = G::page(std::nan(""), std::nan(""), false);
    EXPECT_DOUBLE_EQ(p.factor, 0);
    EXPECT_DOUBLE_EQ(p.ratio, 0.42);
    EXPECT_DOUBLE_EQ(p.textGap, 28);
    EXPECT_DOUBLE_EQ(p.bottomRoom, 98);
}

TEST(OnboardingGeometry, SparksArePlacedOnTheirRectangle)
{
    // The unit is 0.13 of the height, 144 * 0.13 = 18.72. Spark 0 uses it whole and spark 2 uses
    // 0.55 of it, while centres are fractions of width and height.
    EXPECT_NEAR(G::sparkUnit(144), 18.72, eps);
    EXPECT_NEAR(G::sparkFontSize(0, 144), 18.72, eps);
    EXPECT_NEAR(G::sparkCentre(0, 196, 144).x(), 17.64, eps);
    EXPECT_NEAR(G::sparkCentre(0, 196, 144).y(), 37.44, eps);
    EXPECT_NEAR(G::sparkFontSize(2, 144), 10.296, eps);
    EXPECT_NEAR(G::sparkCentre(2, 196, 144).x(), 98, eps);
    EXPECT_NEAR(G::sparkCentre(2, 196, 144).y(), 2.88, eps);
}

TEST(OnboardingGeometry, SyncChipsSitOnTheRing)
{
    // Radius 66 at 120 degree steps, starting at the top; y grows downward, so the other two lie
    // below the centre. The expected values have two decimals, hence the wider tolerance.
    const QPointF expected[] = {{0, -66}, {-57.16, 33}, {57.16, 33}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(G::syncChipOffset(i).x(), expected[i].x(), 5e-3) << i;
        EXPECT_NEAR(G::syncChipOffset(i).y(), expected[i].y(), 5e-3) << i;
    }
}

TEST(OnboardingGeometry, SpringsBecomeEasingsThatSettleAsFast)
{
    // Critically damped: no overshoot, settles in about 0.64 of the response.
    const G::Easing critical = G::springEasing(0.55, 1.0);
    EXPECT_EQ(critical.overshoot, 0);
    EXPECT_NEAR(critical.durationMs, 350, 1);
    // The pager's page spring barely rings: still a plain curve, a little longer.
    const G::Easing page = G::springEasing(0.4, 0.85);
    EXPECT_EQ(page.overshoot, 0);
    EXPECT_GT(page.durationMs, G::springEasing(0.4, 1.0).durationMs);
    // A loose spring overshoots.
    EXPECT_GT(G::springEasing(0.5, 0.4).overshoot, 0);
}
