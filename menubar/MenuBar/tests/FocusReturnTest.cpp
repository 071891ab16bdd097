/*
 * When the panel closes, something has to decide which window gets the focus back. An opening
 * records the window in front, and resolveClose() weighs a requested close, the trigger and
 * whether the program is still active, then consumes that record. If the close leads into the
 * status menu, the origin is set aside until finishStatusMenu() returns it, drops it or keeps it
 * for a reopened panel.
 */
#include "MenuBarFocusReturn.h"

#include <gtest/gtest.h>

using namespace pinora;
using Close = MenuBarFocusReturn::Close;
using Trigger = MenuBarFocusReturn::Trigger;
using Choice = MenuBarFocusReturn::StatusMenuChoice;

namespace {

const ActiveWindow editor{0x2a00007, 4242};
const ActiveWindow browser{0x3c00001, 5151};
const ActiveWindow ownWindow{0x1800003, 100};

// Ownership is judged by the process id alone, so every window of that process counts as the
// program's own.
MenuBarFocusReturn makeFocus()
{
    return MenuBarFocusReturn([](const ActiveWindow& w) { return w.pid == ownWindow.pid; });
}

// An explicit request outranks the trigger: Escape alone returns the focus to the editor, but with
// keepFocus requested it returns nothing. When the program is no longer active the focus already
// lies elsewhere and is not pulled back, and an origin that is one of its own windows is not
// returned to either.
TEST(FocusReturn, TheCloseDecidesWhoGetsTheFocusBack)
{
    struct Case {
        std::optional<Close> requested;
        Trigger trigger;
        bool pinoraActive;
        ActiveWindow origin;
        std::optional<ActiveWindow> expected;
        bool keptForMenu;
    };
    const Case cases[] = {
        {Close::dismiss, Trigger::other, true, editor, editor, false},
        {Close::dismiss, Trigger::other, false, editor, std::nullopt, false},
        {Close::dismiss, Trigger::other, true, ownWindow, std::nullopt, false},
        {Close::statusMenu, Trigger::other, true, editor, std::nullopt, true},
        {Close::keepFocus, Trigger::escapeKey, true, editor, std::nullopt, false},
        {std::nullopt, Trigger::itemClick, true, editor, editor, false},
        {std::nullopt, Trigger::escapeKey, true, editor, editor, false},
        {std::nullopt, Trigger::escapeKey, false, editor, std::nullopt, false},
        {std::nullopt, Trigger::itemMenuClick, true, editor, std::nullopt, true},
        // A click in another program decides the focus by itself.
        {std::nullopt, Trigger::other, true, editor, std::nullopt, false},
    };
    for (const Case& c : cases) {
        auto focus = makeFocus();
        focus.recordOpening(c.origin);
        if (c.requested)
            focus.setRequestedClose(*c.requested);
        EXPECT_EQ(focus.resolveClose(c.trigger, c.pinoraActive), c.expected)
            << int(c.trigger) << " requested " << (c.requested ? int(*c.requested) : -1);
        // Resolving uses up both the origin and the request, so neither can affect the next close.
        // Only a close into the menu keeps the origin, in a separate place.
        EXPECT_FALSE(focus.origin());
        EXPECT_FALSE(focus.requestedClose());
        EXPECT_EQ(focus.originAwaitingMenu().has_value(), c.keptForMenu);
    }
}

// Leaving the menu without a choice acts like a dismissal and returns the editor if the program is
// still active. Opening one of its own windows drops the origin, while choosing the panel leaves
// it waiting for the next opening.
TEST(FocusReturn, TheStatusMenuCarriesTheOrigin)
{
    struct Case {
        Choice choice;
        bool pinoraActive;
        std::optional<ActiveWindow> expected;
        bool stillWaiting;
    };
    const Case cases[] = {
        {Choice::nothing, true, editor, false},
        {Choice::nothing, false, std::nullopt, false},
        {Choice::ownWindow, true, std::nullopt, false},
        {Choice::panel, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        auto focus = makeFocus();
        focus.recordOpening(editor);
        focus.setRequestedClose(Close::statusMenu);
        focus.resolveClose(Trigger::other, true);
        EXPECT_EQ(focus.finishStatusMenu(c.choice, c.pinoraActive), c.expected) << int(c.choice);
        EXPECT_EQ(focus.originAwaitingMenu().has_value(), c.stillWaiting);
    }
}

// The origin passes from the first opening through the menu to the second. recordOpening() prefers
// the waiting editor to the browser it is given, and uses up the waiting entry.
TEST(FocusReturn, ThePanelReopenedFromTheMenuKeepsTheFirstOrigin)
{
    auto focus = makeFocus();
    focus.recordOpening(editor);
    focus.resolveClose(Trigger::itemMenuClick, true);
    focus.finishStatusMenu(Choice::panel, true);
    // The menu had the focus, so whatever is frontmost now is not where the user was.
    focus.recordOpening(browser);
    EXPECT_EQ(focus.origin(), editor);
    EXPECT_FALSE(focus.originAwaitingMenu());
}

// A missing window and a default-constructed one are both taken as no origin. Even Escape, which
// otherwise returns the focus, then has nothing to return it to.
TEST(FocusReturn, NoFrontWindowMeansNoOrigin)
{
    auto focus = makeFocus();
    focus.recordOpening(std::nullopt);
    EXPECT_FALSE(focus.origin());
    focus.recordOpening(ActiveWindow{});
    EXPECT_FALSE(focus.origin());
    EXPECT_EQ(focus.resolveClose(Trigger::escapeKey, true), std::nullopt);
}

} // namespace
