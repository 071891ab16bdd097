/*
 * A main-menu command is followed from its routing to its arrival: a static table picks the panel,
 * the main window or nowhere, and perform() then leaves one action in the mailbox of whichever was
 * picked. The fixtures feed that choice through hooks that read their own fields, so a test sets
 * the situation by assigning a field before it performs a command. The shortcut tests put a
 * ShortcutStore behind the same commands object and read back the texts for the items. The last
 * tests cover the panel's mailbox and the main-window route on their own.
 */
#include "MainMenuCommands.h"
#include "MainWindowRoute.h"
#include "MemoryDefaultsSuite.h"
#include "RootScreen.h"
#include "ShortcutStore.h"

#include <QKeySequence>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;
using Command = MainMenuCommands::Command;
using Target = MainMenuCommands::Target;
using PanelKind = MenuBarPanelActions::Action::Kind;

namespace {

// Paste and the folder commands go to the panel whenever it has the keyboard, and only otherwise
// does the home flag count. The other commands ignore the panel: newImageCard with the panel in
// front but home out of reach gives nowhere, not panel.
TEST(CommandRouting, PanelCommandsFollowTheKeyboardTheRestGoHome)
{
    struct Case {
        Command command;
        bool panelKey;
        bool home;
        Target expected;
    };
    const Case cases[] = {
        {Command::pasteClipboard, true, true, Target::panel},
        {Command::pasteClipboard, true, false, Target::panel},
        {Command::pasteClipboard, false, true, Target::mainWindow},
        {Command::pasteClipboard, false, false, Target::nowhere},
        {Command::nextFolder, true, false, Target::panel},
        {Command::previousFolder, false, true, Target::mainWindow},
        {Command::selectFolder, true, true, Target::panel},
        {Command::selectFolder, false, false, Target::nowhere},
        {Command::newTextCard, true, true, Target::mainWindow},
        {Command::newImageCard, true, false, Target::nowhere},
        {Command::sync, true, true, Target::mainWindow},
        {Command::manageFolders, true, true, Target::mainWindow},
        {Command::manageFolders, false, false, Target::nowhere},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainMenuCommands::target(c.command, c.panelKey, c.home), c.expected)
            << int(c.command) << " panel " << c.panelKey << " home " << c.home;
}

// Both translations carry the slot number unchanged, so selectFolder with 3 means folder 3 in
// either place. The panel's translation is optional: sync has no panel counterpart and comes back
// empty.
TEST(CommandRouting, EachCommandMeansTheSameToPanelAndMainWindow)
{
    EXPECT_EQ(MainMenuCommands::panelAction(Command::selectFolder, 3),
              MenuBarPanelActions::Action::selectFolder(3));
    EXPECT_EQ(MainMenuCommands::mainAction(Command::selectFolder, 3), AppAction::selectFolder(3));
    EXPECT_EQ(MainMenuCommands::panelAction(Command::nextFolder, 0)->kind, PanelKind::nextFolder);
    EXPECT_EQ(MainMenuCommands::mainAction(Command::nextFolder, 0),
              AppAction::of(AppAction::Kind::nextFolder));
    EXPECT_FALSE(MainMenuCommands::panelAction(Command::sync, 0));
}

// The hooks capture this and read the flags at the moment of the call. The mailboxes and flags are
// declared before the commands object because members are built in that order and it is handed
// references to them. By default the panel lacks the keyboard and home is reachable.
struct Routing : ::testing::Test {
    AppActions actions;
    MenuBarPanelActions panel;
    bool panelKey = false;
    bool home = true;
    int presented = 0;
    MainMenuCommands commands{actions, panel,
                              MainMenuCommands::Hooks{[this] { return panelKey; },
                                                      [this] { return home; },
                                                      [this] { ++presented; }}};
};

// Home stays reachable here, so the test also shows that the panel is preferred when both could
// take the command. The window is not presented and its mailbox stays empty.
TEST_F(Routing, ThePanelGetsTheCommandWithoutTheMainWindow)
{
    panelKey = true;
    commands.perform(Command::pasteClipboard);
    EXPECT_EQ(panel.take(), MenuBarPanelActions::Action::of(PanelKind::pasteClipboard));
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(actions.hasPending());
}

// The fixture's defaults select the main window. It is presented once and the slot number 2
// arrives in its mailbox, while the panel's mailbox gets nothing.
TEST_F(Routing, TheMainWindowComesUpAndTheHomeScreenGetsTheCommand)
{
    commands.perform(Command::selectFolder, 2);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(actions.takePending(), AppAction::selectFolder(2));
    EXPECT_FALSE(panel.pending());
}

// A command with no target is dropped whole: no window comes up, and no action is left behind to
// run once home can be reached again.
TEST_F(Routing, NothingHappensWhileHomeIsOutOfReach)
{
    home = false;
    commands.perform(Command::sync);
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(actions.hasPending());
}

// The main menu asks the program's own reachability, over its update-required flag.
struct HomeReach : ::testing::Test {
    MemoryDefaultsSuite standard;
    bool updateRequired = false;
    AppActions actions;
    MenuBarPanelActions panel;
    // The panel-key hook is empty and the presenting hook is left out, so perform() runs in these
    // tests with just the reachability hook set. The update flag is read through a lambda, so
    // assigning the field is enough to change the answer.
    MainMenuCommands commands{
        actions, panel,
        MainMenuCommands::Hooks{
            {}, MainWindowRoute::reachability([this] { return updateRequired; }, standard)}};
};

TEST_F(HomeReach, FollowsTheOnboardingFlagWithoutAMenuOpening)
{
    // Following starts before the spy is attached, so the count covers only what later writes to
    // the defaults cause.
    commands.followRootScreen(standard);
    QSignalSpy reached(&commands, &MainMenuCommands::isHomeReachableChanged);
    EXPECT_FALSE(commands.isHomeReachable());

    // A write to some other key of the same store gives no signal. Completing onboarding turns
    // reachability from false to true and gives exactly one.
    standard.setBool(QStringLiteral("unrelated"), true);
    EXPECT_EQ(reached.count(), 0);
    ASSERT_TRUE(RootScreens::markOnboardingCompleted(standard));
    EXPECT_TRUE(commands.isHomeReachable());
    EXPECT_EQ(reached.count(), 1);
}

TEST_F(HomeReach, ARequiredUpdateKeepsCommandsFromTheHomeScreen)
{
    // Onboarding is completed first, which leaves the update flag as the one thing that blocks the
    // command.
    ASSERT_TRUE(RootScreens::markOnboardingCompleted(standard));
    updateRequired = true;
    commands.perform(Command::sync);
    EXPECT_FALSE(commands.isHomeReachable());
    EXPECT_FALSE(actions.hasPending());

    // No signal or refresh announces this change. The next perform() asks the hook again and gets
    // through, so reachability must not be remembered from the refused call.
    updateRequired = false;
    commands.perform(Command::sync);
    EXPECT_TRUE(commands.isHomeReachable());
    EXPECT_EQ(actions.takePending(), AppAction::of(AppAction::Kind::sync));
}

// The commands object gets a raw pointer to the store, and the store one to the defaults. The
// declaration order builds each before its user and destroys it after.
struct MenuShortcuts : ::testing::Test {
    MemoryDefaultsSuite standard;
    std::unique_ptr<ShortcutStore> shortcuts = std::make_unique<ShortcutStore>(&standard, nullptr);
    AppActions actions;
    MenuBarPanelActions panel;
    MainMenuCommands commands{actions, panel, MainMenuCommands::Hooks{}, shortcuts.get()};
};

// Each name is asked for two strings: the text to show and the sequence to attach to the item.
// Names without a combination of their own, known or not, give two empty strings instead of an
// error.
TEST_F(MenuShortcuts, ItemsShowTheCombinationTheyAnswerTo)
{
    struct Case {
        const char* name;
        const char* text;
        const char* sequence;
    };
    const Case cases[] = {
        {"newTextCard", "Ctrl+N", "Ctrl+N"},
        {"newImageCard", "Ctrl+Shift+N", "Ctrl+Shift+N"},
        {"pasteClipboard", "Ctrl+Shift+V", "Ctrl+Shift+V"},
        {"sync", "Ctrl+R", "Ctrl+R"},
        {"manageFolders", "Ctrl+Shift+O", "Ctrl+Shift+O"},
        {"nextFolder", "Ctrl+Shift+}", "Ctrl+Shift+}"},
        // The hot key is grabbed on the whole desktop: shown, never attached to the item.
        {"menuBarPanel", "Ctrl+Alt+V", ""},
        {"selectFolder", "", ""},
        {"noSuchCommand", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(commands.shortcutTextFor(c.name), c.text) << c.name;
        EXPECT_EQ(commands.sequenceFor(c.name), c.sequence) << c.name;
    }
    // The prefix ends in a plus sign so that a slot digit can be appended: "Ctrl+Alt+" and "3"
    // make "Ctrl+Alt+3".
    EXPECT_EQ(commands.folderSlotPrefix(), "Ctrl+Alt+");
    EXPECT_EQ(commands.folderSlotSequence(), "Ctrl+Alt+");
}

// The commands object keeps no stale texts: every accepted change in the store gives one
// shortcutsChanged, and the next query answers with the new combination.
TEST_F(MenuShortcuts, ItemsFollowTheStore)
{
    QSignalSpy moved(&commands, &MainMenuCommands::shortcutsChanged);
    using M = ShortcutModifier;
    ASSERT_EQ(shortcuts->set(ShortcutCombo{"k", 45, M::option | M::control}, ShortcutAction::sync),
              ShortcutChangeResult::saved());
    // The folder slots take modifiers alone. The key is empty and the key code absent because the
    // digit differs from slot to slot.
    ASSERT_EQ(shortcuts->set(ShortcutCombo{"", std::nullopt, M::control | M::shift},
                             ShortcutAction::folderSlots),
              ShortcutChangeResult::saved());
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(commands.shortcutTextFor("sync"), "Alt+Super+K");
    // Compared as parsed sequences, so the order in which the text names its modifiers does not
    // matter.
    EXPECT_EQ(QKeySequence(commands.sequenceFor("sync")),
              QKeySequence(Qt::AltModifier | Qt::MetaModifier | Qt::Key_K));
    EXPECT_EQ(commands.folderSlotPrefix(), "Shift+Super+");
    // Key sequences name Super "Meta"; the shown name would not parse.
    EXPECT_EQ(QKeySequence(commands.folderSlotSequence() + "3"),
              QKeySequence(Qt::ShiftModifier | Qt::MetaModifier | Qt::Key_3));

    // A hot key another program holds is not offered.
    shortcuts->registerGlobalShortcut = [](const ShortcutCombo&) { return false; };
    shortcuts->unregisterGlobalShortcut = [] {};
    // Runs a registration that the hook above refuses. No combination was set, yet the count goes
    // from 2 to 3, because the refusal itself changes what the menu may show.
    shortcuts->registerCurrentGlobalShortcut();
    EXPECT_EQ(moved.count(), 3);
    EXPECT_EQ(commands.shortcutTextFor("menuBarPanel"), "");

    ASSERT_EQ(shortcuts->resetAll(), ShortcutChangeResult::saved());
    EXPECT_EQ(commands.shortcutTextFor("sync"), "Ctrl+R");
}

// The stored choice is in place before the store is built and is still reported as customized. The
// menu nevertheless shows and attaches nothing for it, so the item does not claim the key.
TEST(MenuShortcutsStored, APlainCtrlVPasteKeepsItsStandardMeaning)
{
    MemoryDefaultsSuite standard;
    standard.setData(ShortcutStore::storageKey, R"({"pasteClipboard":{"key":"v","modifiers":1}})");
    ShortcutStore shortcuts(&standard, nullptr);
    AppActions actions;
    MenuBarPanelActions panel;
    MainMenuCommands commands(actions, panel, MainMenuCommands::Hooks{}, &shortcuts);
    ASSERT_TRUE(shortcuts.isCustomized(ShortcutAction::pasteClipboard));
    EXPECT_EQ(commands.shortcutTextFor("pasteClipboard"), "");
    EXPECT_EQ(commands.sequenceFor("pasteClipboard"), "");
}

// The mailbox has one slot. Two sends leave the token at 2 but only the second action to take, and
// taking it empties the slot.
TEST(PanelMailbox, ASecondSendReplacesTheFirstAndTheTokenCountsBoth)
{
    MenuBarPanelActions panel;
    panel.send(MenuBarPanelActions::Action::of(PanelKind::nextFolder));
    panel.send(MenuBarPanelActions::Action::selectFolder(3));
    EXPECT_EQ(panel.token(), 2);
    EXPECT_EQ(panel.take(), MenuBarPanelActions::Action::selectFolder(3));
    EXPECT_FALSE(panel.take());
}

// The four cases are all the combinations of the two flags, and just one of them reaches home.
// Unlike a menu command, delivery through the route presents the window in every case;
// reachability decides only whether the action is left pending.
TEST(MainWindowRouteTest, HomeIsReachableOnlyAfterOnboardingAndWithoutARequiredUpdate)
{
    struct Case {
        bool updateRequired;
        bool onboarded;
        bool reachable;
    };
    for (const Case& c : {Case{false, true, true}, Case{true, true, false},
                          Case{false, false, false}, Case{true, false, false}}) {
        // Each case needs its own defaults, since a completed onboarding stays recorded in the
        // store and would leak into the next case.
        MemoryDefaultsSuite defaults;
        if (c.onboarded)
            RootScreens::markOnboardingCompleted(defaults);
        AppActions actions;
        int presented = 0;
        const auto route =
            MainWindowRoute::make(&actions, c.updateRequired, defaults, [&] { ++presented; });
        EXPECT_EQ(route.isHomeReachable, c.reachable);
        route.deliver(AppAction::showFolder(QUuid::createUuid()));
        EXPECT_EQ(presented, 1);
        EXPECT_EQ(actions.hasPending(), c.reachable);
    }
}

} // namespace
