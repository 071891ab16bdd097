/*
 * Feeds the filter timed presses and releases of a single key and checks which presses count as
 * new. Auto-repeat must stay silent in both of the shapes tried here, and a reset must make the
 * next press count again.
 */
#include "HotKeyRepeatFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace pinora {
namespace {

TEST(HotKeyRepeatFilter, AHeldKeyFiresOnce)
{
    struct Event {
        bool down;
        quint32 time;
        // Compared for presses only; a release is just passed on to the filter.
        bool fires;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    // In the second case the release and press at 760 share one time, which marks a repeat. In the
    // third the release at 180 and the press at 400 differ, so the second press fires.
    const Case cases[] = {
        {"detectable auto-repeat: presses only",
         {{true, 100, true}, {true, 760, false}, {true, 800, false}, {false, 900, false}}},
        {"core auto-repeat: release and press at one time",
         {{true, 100, true},
          {false, 760, false},
          {true, 760, false},
          {false, 800, false},
          {true, 800, false},
          {false, 950, false}}},
        {"two real presses",
         {{true, 100, true}, {false, 180, false}, {true, 400, true}, {false, 480, false}}},
    };
    for (const Case& c : cases) {
        HotKeyRepeatFilter filter;
        for (const Event& event : c.events) {
            if (event.down)
                EXPECT_EQ(filter.press(event.time), event.fires) << c.what << " at " << event.time;
            else
                filter.release(event.time);
        }
    }
}

TEST(HotKeyRepeatFilter, ResetForgetsAHeldKey)
{
    HotKeyRepeatFilter filter;
    EXPECT_TRUE(filter.press(10));
    filter.reset(); // the grab was replaced while the key was down
    EXPECT_TRUE(filter.press(20));
}

} // namespace
} // namespace pinora
