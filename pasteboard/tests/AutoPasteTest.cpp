/*
 * Tests when AutoPaste may type and what it does when it may not, against a desktop and a defaults
 * suite held in memory. The fixture's callbacks count consent prompts and openings of the
 * settings, while the desktop records posted keys and shares of the primary selection. Tests set
 * the desktop's fields, act, then compare these records. One further test reads the user-facing
 * texts.
 */
#include "AutoPaste.h"

#include "L10n.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

using namespace pinora;
using Status = AutoPaste::PermissionStatus;
using Key = MemoryAutoPaste::KeyEvent;

namespace {

class AutoPasteTest : public ::testing::Test {
protected:
    AutoPaste make()
    {
        // The callbacks capture the fixture, so all instances made here add to the same two
        // counters.
        return AutoPaste(desktop, defaults,
                         {[this] { ++consentPrompts; }, [this] { ++settingsOpened; }});
    }

    void perform(AutoPaste& autoPaste) { QCoro::waitFor(autoPaste.perform()); }

    MemoryAutoPaste desktop;
    MemoryDefaultsSuite defaults;
    int consentPrompts = 0;
    int settingsOpened = 0;
};

TEST_F(AutoPasteTest, GrantedOnlyWithConsentAndAnX11SessionThatTakesEvents)
{
    struct Case {
        bool consent;
        bool eventsPossible;
        Status expected;
    };
    // Missing consent outweighs everything else, so the last two rows agree. With consent but no
    // way to send events the status is needsReview, which still counts as having some permission.
    const Case cases[] = {
        {true, true, Status::granted},
        {true, false, Status::needsReview},
        {false, true, Status::notGranted},
        {false, false, Status::notGranted},
    };
    AutoPaste autoPaste = make();
    for (const Case& c : cases) {
        // Changed after the instance was made: the status has to follow the desktop's present
        // state, not the one at construction.
        desktop.consent = c.consent;
        desktop.eventsPossible = c.eventsPossible;
        EXPECT_EQ(autoPaste.permissionStatus(), c.expected) << c.consent << c.eventsPossible;
        EXPECT_EQ(autoPaste.hasAnyPermission(), c.expected != Status::notGranted);
        EXPECT_EQ(AutoPaste::needsAction(c.expected), c.expected != Status::granted);
    }
}

TEST_F(AutoPasteTest, IsOffUntilTheUserSwitchesItOn)
{
    desktop.consent = true;
    AutoPaste autoPaste = make();
    EXPECT_FALSE(autoPaste.isEnabled());
    EXPECT_FALSE(defaults.value(AutoPaste::defaultsKey).isValid());

    // The text "true" does not count as switched on; the setting must be stored as a boolean.
    defaults.setString(AutoPaste::defaultsKey, "true");
    EXPECT_FALSE(autoPaste.isEnabled());
    autoPaste.setEnabled(true);
    // The key is spelled out here instead of taken from defaultsKey, so renaming the constant's
    // value, which would lose stored settings, fails the test.
    EXPECT_EQ(defaults.boolValue("menuBar.autoPaste"), true);
    EXPECT_TRUE(autoPaste.isEnabled());
}

TEST_F(AutoPasteTest, AsksForConsentOncePerRunThenPointsToTheSettings)
{
    AutoPaste autoPaste = make();
    // The first request prompts and the second opens the settings, which leaves each counter at
    // one.
    autoPaste.requestPermission();
    autoPaste.requestPermission();
    EXPECT_EQ(consentPrompts, 1);
    EXPECT_EQ(settingsOpened, 1);

    desktop.consent = true;
    // A new instance that finds consent given goes straight to the settings: the prompt count
    // stays at 1 while the other rises to 2.
    AutoPaste consented = make();
    consented.requestPermission();
    EXPECT_EQ(consentPrompts, 1);
    EXPECT_EQ(settingsOpened, 2);
    // Asking never stands in for the user's answer.
    EXPECT_TRUE(desktop.hasConsent());
}

// Terminals take Ctrl+V as a control character; Shift+Insert pastes in terminals and fields
// alike, whatever the layout, once the primary selection holds the card too.
TEST_F(AutoPasteTest, OffersThePrimarySelectionThenTypesShiftInsert)
{
    desktop.consent = true;
    // The layout maps no "v", so a paste that looked for that letter could not succeed here.
    desktop.layout = {{"x", {53}}};
    desktop.insertKey = 110;
    AutoPaste autoPaste = make();
    autoPaste.setEnabled(true);
    perform(autoPaste);
    EXPECT_EQ(desktop.primaryShares, 1);
    EXPECT_EQ(desktop.posted,
              (QList<Key>{{110, Qt::ShiftModifier, true}, {110, Qt::ShiftModifier, false}}));

    // A clipboard that changed hands meanwhile is not waited for; the keys still go.
    desktop.ownsClipboard = false;
    // Cleared so that the two events counted below, press and release, come from the second run
    // alone.
    desktop.posted.clear();
    perform(autoPaste);
    EXPECT_EQ(desktop.primaryShares, 1);
    EXPECT_EQ(desktop.posted.size(), 2);
}

// What the user is asked to allow and told is allowed names the keys Pinora presses, and
// that the card goes to the primary selection too: in the consent box, the tray panel's
// settings, the onboarding and the guide.
TEST(AutoPasteTexts, NameTheKeysItPresses)
{
    const char* const keys[] = {"settings.autoPaste.howTo", "settings.autoPaste.granted",
                                "settings.autoPaste.footer", "onboarding.access.body",
                                "guide.menuBar.step3.detail"};
    for (const char* key : keys) {
        const QString text = l10n::text(QLatin1String(key));
        SCOPED_TRACE(key);
        // A text equal to its key is taken to mean that the table has no entry for it.
        EXPECT_NE(text, QLatin1String(key)) << "missing from the string table";
        EXPECT_TRUE(text.contains(QLatin1String("Shift+Insert"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("Ctrl+V"))) << text.toStdString();
    }
    for (const char* key : {"settings.autoPaste.howTo", "settings.autoPaste.footer"})
        EXPECT_TRUE(l10n::text(QLatin1String(key)).contains(QLatin1String("primary selection")))
            << key;
}

TEST_F(AutoPasteTest, TypesNothingWhenAnythingIsMissing)
{
    struct Case {
        const char* name;
        bool enabled;
        bool consent;
        bool eventsPossible;
        bool secureInput;
        bool hasInsertKey;
    };
    // Each row takes away exactly one requirement and leaves the others met, so a failure names
    // the check that is missing.
    const Case cases[] = {
        {"switched off", false, true, true, false, true},
        {"no consent", true, false, true, false, true},
        {"no XTest", true, true, false, false, true},
        {"secure input", true, true, true, true, true},
        {"no Insert key", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        // Fresh objects per row, so neither a setting nor a posted key carries over to the next.
        MemoryAutoPaste desk;
        MemoryDefaultsSuite prefs;
        desk.consent = c.consent;
        desk.eventsPossible = c.eventsPossible;
        desk.secureInput = c.secureInput;
        if (!c.hasInsertKey)
            desk.insertKey = std::nullopt;
        AutoPaste autoPaste(desk, prefs);
        autoPaste.setEnabled(c.enabled);
        QCoro::waitFor(autoPaste.perform());
        EXPECT_TRUE(desk.posted.isEmpty()) << c.name;
        // The primary selection must be left alone as well: a refusal comes before sharing, not
        // between sharing and typing.
        EXPECT_EQ(desk.primaryShares, 0) << c.name;
    }
}

// Unlike a second requestPermission(), a second perform() without consent stays silent.
TEST_F(AutoPasteTest, WithoutConsentPerformAsksOnceAndNeverOpensTheSettingsByItself)
{
    AutoPaste autoPaste = make();
    autoPaste.setEnabled(true);
    perform(autoPaste);
    perform(autoPaste);
    EXPECT_EQ(consentPrompts, 1);
    EXPECT_EQ(settingsOpened, 0);
    EXPECT_TRUE(desktop.posted.isEmpty());
}

} // namespace
