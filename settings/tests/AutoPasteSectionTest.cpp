/*
 * Tests the auto-paste section of the settings over an in-memory desktop and defaults. The user's
 * choice is kept in the defaults, while the permission shown comes from the desktop's consent and
 * abilities. Tests change the desktop's fields directly and then call refreshStatus() before
 * reading the section.
 */
#include "AutoPaste.h"
#include "AutoPasteSection.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// The section over a scripted desktop; the prompts record what would have been shown.
class AutoPasteSettings : public ::testing::Test {
protected:
    AutoPasteSettings()
        : autoPaste(desktop, defaults,
                    AutoPaste::Prompts{[this] { ++consentPrompts; }, [this] { ++settingsOpened; }})
    {
    }

    MemoryAutoPaste desktop;
    MemoryDefaultsSuite defaults;
    int consentPrompts = 0;
    int settingsOpened = 0;
    // Declared last because it is constructed from the desktop and the defaults above it.
    AutoPaste autoPaste;
};

TEST_F(AutoPasteSettings, ShowingTheSectionWritesNothing)
{
    for (bool consent : {false, true}) {
        desktop.consent = consent;
        AutoPasteSection section(autoPaste, desktop);
        EXPECT_FALSE(section.isEnabled());
        // An absent key is asked for, not a stored false: merely showing the section must leave
        // the choice unmade.
        EXPECT_FALSE(defaults.boolValue(AutoPaste::defaultsKey).has_value());
    }
}

TEST_F(AutoPasteSettings, StatesFollowConsentAndXTest)
{
    struct Case {
        bool consent;
        bool xtest;
        const char* permission;
    };
    // Consent is judged first, so without it XTest makes no difference; consent without XTest
    // gives needsReview.
    const Case cases[] = {{false, true, "notGranted"},
                          {false, false, "notGranted"},
                          {true, false, "needsReview"},
                          {true, true, "granted"}};
    AutoPasteSection section(autoPaste, desktop);
    for (const Case& c : cases) {
        desktop.consent = c.consent;
        desktop.eventsPossible = c.xtest;
        section.refreshStatus();
        EXPECT_EQ(section.permissionName(), QString::fromLatin1(c.permission));
    }
}

TEST_F(AutoPasteSettings, SwitchingStoresTheChoiceAndAsksForNothing)
{
    AutoPasteSection section(autoPaste, desktop);
    section.setEnabled(true);
    EXPECT_EQ(defaults.boolValue(AutoPaste::defaultsKey), true);
    EXPECT_TRUE(section.isEnabled());
    EXPECT_EQ(section.permissionName(), QStringLiteral("notGranted"));
    section.setEnabled(false);
    EXPECT_EQ(defaults.boolValue(AutoPaste::defaultsKey), false);
    // Both counters only go up, so a sum of 0 means neither prompt was shown.
    EXPECT_EQ(consentPrompts + settingsOpened, 0);
    EXPECT_FALSE(desktop.consent);
}

TEST_F(AutoPasteSettings, AllowGivesConsentAndTheRecheckSeesIt)
{
    AutoPasteSection section(autoPaste, desktop);
    section.setEnabled(true);
    // Attached after setEnabled, so only the change made by grant() is counted.
    QSignalSpy changes(&section, &AutoPasteSection::statusChanged);
    section.grant();
    EXPECT_TRUE(desktop.consent);
    EXPECT_EQ(section.permissionName(), QStringLiteral("granted"));
    EXPECT_EQ(changes.count(), 1);

    desktop.secureInput = true;
    section.refreshStatus();
    EXPECT_TRUE(section.secureInput());
    desktop.secureInput = false;
    section.refreshStatus();
    EXPECT_FALSE(section.secureInput());
}

} // namespace
