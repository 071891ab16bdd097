#include "PanelPlacement.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Where a panel of `size` goes as it opens.
QRect opening(QSize size, const QRect& anchor, const QRect& area)
{
    return PanelPlacement::frame(size, anchor, area,
                                 PanelPlacement::openingSide(size, anchor, area));
}

TEST(PanelPlacement, StaysWhollyInsideTheScreensFreeArea)
{
    const QSize panel(480, 608);
    // A 1280×1000 screen with a 28-pixel panel bar at the top.
    const QRect area(0, 28, 1280, 972);
    struct Case {
        const char* name;
        QSize size;
        QRect anchor;
        QRect area;
        QRect expected;
    };
    const Case cases[] = {
        {"below a tray icon at the top", panel, QRect(1200, 2, 24, 24), area,
         QRect(800, 32, 480, 608)},
        {"above a tray icon at the bottom", panel, QRect(600, 974, 24, 24), QRect(0, 0, 1280, 972),
         QRect(371, 360, 480, 608)},
        // The pointer low on the screen: no room below, so above it.
        {"pointer near the bottom", panel, QRect(640, 706, 1, 1), area, QRect(400, 92, 480, 608)},
        // No room below nor above the pointer: as high as the screen lets it.
        {"pointer in the middle of a short screen", panel, QRect(640, 400, 1, 1),
         QRect(0, 0, 1280, 800), QRect(400, 0, 480, 608)},
        {"pointer at the left edge", panel, QRect(0, 100, 1, 1), area, QRect(0, 107, 480, 608)},
        {"pointer at the right edge", panel, QRect(1279, 100, 1, 1), area,
         QRect(800, 107, 480, 608)},
        {"second screen to the right", panel, QRect(2000, 500, 1, 1),
         QRect(1280, 0, 1920, 1080), QRect(1760, 0, 480, 608)},
        {"screen shorter than the panel", panel, QRect(100, 100, 1, 1), QRect(0, 0, 1024, 500),
         QRect(0, 0, 480, 500)},
        {"screen narrower than the panel", panel, QRect(100, 10, 1, 1), QRect(0, 0, 400, 900),
         QRect(0, 17, 400, 608)},
    };
    for (const Case& c : cases) {
        const QRect frame = opening(c.size, c.anchor, c.area);
        EXPECT_EQ(frame, c.expected) << c.name;
        EXPECT_TRUE(c.area.contains(frame)) << c.name;
    }
}

// An open panel whose height changes, as it does when the user switches folders, keeps the
// side of its anchor it opened on and moves only as far as the screen makes it.
TEST(PanelPlacement, AnOpenPanelKeepsItsSideOfThePointerAsItsHeightChanges)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize full(480, 474);
    const QSize empty(480, 291);
    struct Case {
        const char* name;
        QSize opened;
        QSize now;
        QRect anchor;
        QRect expected;
    };
    const Case cases[] = {
        // No room below for a full folder; the empty one would fit there, but stays above.
        {"above the pointer, then shorter", full, empty, QRect(640, 451, 1, 1),
         QRect(400, 154, 480, 291)},
        {"above the pointer, then as tall again", full, full, QRect(640, 451, 1, 1),
         QRect(400, 0, 480, 474)},
        // Grown past the bottom of the screen: pushed up over the pointer rather than
        // flipped above it.
        {"below the pointer, then taller", empty, QSize(480, 608), QRect(640, 300, 1, 1),
         QRect(400, 192, 480, 608)},
        {"below the pointer, then shorter", full, empty, QRect(640, 100, 1, 1),
         QRect(400, 107, 480, 291)},
        {"above the pointer, then taller than the screen", empty, QSize(480, 900),
         QRect(640, 700, 1, 1), QRect(400, 0, 480, 800)},
        {"below a tray icon at the top, then taller", empty, full, QRect(1200, 2, 24, 24),
         QRect(800, 32, 480, 474)},
    };
    for (const Case& c : cases) {
        const PanelPlacement::Side side = PanelPlacement::openingSide(c.opened, c.anchor, screen);
        const QRect frame = PanelPlacement::frame(c.now, c.anchor, screen, side);
        EXPECT_EQ(frame, c.expected) << c.name;
        EXPECT_TRUE(screen.contains(frame)) << c.name;
    }
}

} // namespace
