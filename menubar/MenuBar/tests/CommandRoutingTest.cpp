#include "MainMenuCommands.h"
#include "MainWindowRoute.h"
#include "MemoryDefaultsSuite.h"
#include "RootScreen.h"

#include <gtest/gtest.h>

using namespace pinora;
using Command = MainMenuCommands::Command;
using Target = MainMenuCommands::Target;
using PanelKind = MenuBarPanelActions::Action::Kind;

namespace {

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

TEST_F(Routing, ThePanelGetsTheCommandWithoutTheMainWindow)
{
    panelKey = true;
    commands.perform(Command::pasteClipboard);
    EXPECT_EQ(panel.take(), MenuBarPanelActions::Action::of(PanelKind::pasteClipboard));
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(actions.hasPending());
}

TEST_F(Routing, TheMainWindowComesUpAndTheHomeScreenGetsTheCommand)
{
    commands.perform(Command::selectFolder, 2);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(actions.takePending(), AppAction::selectFolder(2));
    EXPECT_FALSE(panel.pending());
}

TEST_F(Routing, NothingHappensWhileHomeIsOutOfReach)
{
    home = false;
    commands.perform(Command::sync);
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(actions.hasPending());
}

TEST(PanelMailbox, ASecondSendReplacesTheFirstAndTheTokenCountsBoth)
{
    MenuBarPanelActions panel;
    panel.send(MenuBarPanelActions::Action::of(PanelKind::nextFolder));
    panel.send(MenuBarPanelActions::Action::selectFolder(3));
    EXPECT_EQ(panel.token(), 2);
    EXPECT_EQ(panel.take(), MenuBarPanelActions::Action::selectFolder(3));
    EXPECT_FALSE(panel.take());
}

TEST(MainWindowRouteTest, HomeIsReachableOnlyAfterOnboardingAndWithoutARequiredUpdate)
{
    struct Case {
        bool updateRequired;
        bool onboarded;
        bool reachable;
    };
    for (const Case& c : {Case{false, true, true}, Case{true, true, false},
                          Case{false, false, false}, Case{true, false, false}}) {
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
