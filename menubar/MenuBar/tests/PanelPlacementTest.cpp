#include "PanelPlacement.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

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
        const QRect frame = PanelPlacement::frame(c.size, c.anchor, c.area);
        EXPECT_EQ(frame, c.expected) << c.name;
        EXPECT_TRUE(c.area.contains(frame)) << c.name;
    }
}

} // namespace
