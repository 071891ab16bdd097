/*
 * Checks the guide's auto-paste row at two levels: the fixed mapping from switch and permission to
 * what the row shows, and a live status object over in-memory preferences and a scripted desktop.
 * The second test depends on its order, as each step starts from the state the one before it left.
 */
#include "AutoPaste.h"
#include "AutoPasteStatus.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "OnboardingEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

TEST(AutoPasteStatus, RowShowsTheSwitchAndThePermission)
{
    using P = AutoPaste::PermissionStatus;
    // With the switch off, the permission makes no difference: all three values give the same grey
    // row without buttons.
    struct Case {
        bool enabled;
        P permission;
        const char* label;
        const char* tone;
        const char* howTo;
        // An empty string means the row shows no such text. In the last case the request title is
        // empty while buttons are still offered.
        const char* request;
        bool buttons;
    };
    // Under review the consent is given and the session is what is missing: nothing to ask
    // or open, only "Check Again".
    const Case cases[] = {
        {false, P::granted, "guide.menuBar.autoPaste.off", "secondary", "", "", false},
        {false, P::notGranted, "guide.menuBar.autoPaste.off", "secondary", "", "", false},
        {false, P::needsReview, "guide.menuBar.autoPaste.off", "secondary", "", "", false},
        {true, P::granted, "settings.autoPaste.granted", "green", "", "", false},
        {true, P::notGranted, "settings.autoPaste.needsPermission", "orange",
         "settings.autoPaste.howTo", "settings.autoPaste.grant", true},
        {true, P::needsReview, "settings.autoPaste.reviewPermission", "orange",
         "settings.autoPaste.reviewHowTo", "", true},
    };
    for (const Case& c : cases) {
        const auto row = AutoPasteStatusRow::describe(c.enabled, c.permission);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(row.label, QLatin1String(c.label));
        EXPECT_EQ(row.tone, QLatin1String(c.tone));
        EXPECT_EQ(row.howTo, QLatin1String(c.howTo));
        EXPECT_EQ(row.requestTitle, QLatin1String(c.request));
        EXPECT_EQ(row.offersButtons, c.buttons);
    }
}

TEST(AutoPasteStatus, FollowsTheStoredSwitchAndRechecksWithoutWriting)
{
    MemoryAutoPaste desktop;
    MemoryDefaultsSuite defaults;
    // Counts calls of the first prompt, which here gives no consent, so a request alone cannot
    // change the permission.
    int prompts = 0;
    AutoPaste autoPaste(desktop, defaults, AutoPaste::Prompts{[&] { ++prompts; }, [] {}});
    OnboardingEnvironment environment({nullptr, autoPaste, desktop, defaults});
    AutoPasteStatus status;
    status.setEnvironment(&environment);
    EXPECT_EQ(status.label(), "guide.menuBar.autoPaste.off");
    // Showing the row must leave the switch unset, so that "never chosen" stays distinct from
    // "switched off".
    EXPECT_FALSE(defaults.boolValue(AutoPaste::defaultsKey).has_value());

    // Switched on in the settings window while the guide is open.
    defaults.setBool(AutoPaste::defaultsKey, true);
    // A change to the stored switch reaches the label without a recheck.
    EXPECT_EQ(status.label(), "settings.autoPaste.needsPermission");
    status.request();
    EXPECT_EQ(prompts, 1);

    // A plain field, so nothing is signalled: the label keeps its old text until recheck() asks
    // the desktop again.
    desktop.consent = true;
    EXPECT_EQ(status.label(), "settings.autoPaste.needsPermission");
    status.recheck();
    EXPECT_EQ(status.label(), "settings.autoPaste.granted");
    // Still the value stored above; the recheck has neither cleared nor flipped it.
    EXPECT_EQ(defaults.boolValue(AutoPaste::defaultsKey), true);
}
