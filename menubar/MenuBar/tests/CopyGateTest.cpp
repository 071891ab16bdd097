/*
 * Two small state machines decide whether a panel copy may go on and whether the panel may close.
 * The copy gate issues tickets that record the session and clipboard version of a request, and
 * check() later compares a ticket with the present state, returning the reason to drop it or
 * nothing. The drop hold answers close requests from the mouse button, the drag state and the time
 * since the last drop. Version and clock are plain fields read through lambdas, so the tests
 * advance them by hand.
 */
#include "MenuBarCopyGate.h"
#include "MenuBarDropHold.h"

#include <gtest/gtest.h>

using namespace pinora;
using Reason = MenuBarCopyGate::DropReason;
using Stage = MenuBarCopyGate::Stage;
using Decision = MenuBarDropHold::Decision;
using namespace std::chrono_literals;

namespace {

// The lambda keeps the address of this object, so it has to stay where it was made. Raising the
// version stands for any write to the clipboard.
struct Gate {
    qint64 version = 7;
    MenuBarCopyGate gate{[this] { return version; }};
};

// The reverse lookup wants the complete log text. A shortened one such as "panel closed" gives
// nothing, not the nearest reason.
TEST(CopyGate, ReasonsRoundTripThroughTheirLogTexts)
{
    for (Reason reason :
         {Reason::superseded, Reason::panelReopened, Reason::panelClosed, Reason::clipboardChanged})
        EXPECT_EQ(MenuBarCopyGate::fromRawValue(MenuBarCopyGate::rawValue(reason)), reason);
    EXPECT_EQ(MenuBarCopyGate::rawValue(Reason::superseded), "superseded by a newer request");
    EXPECT_FALSE(MenuBarCopyGate::fromRawValue("panel closed"));
    EXPECT_EQ(MenuBarCopyGate::name(Stage::autoPaste), "auto-paste");
}

// One change is made between issuing a ticket and checking it. The stage matters: a closed panel
// voids a clipboard write but not the paste.
TEST(CopyGate, ChecksTellWhatDropsACopyAtEachStage)
{
    enum class Change { none, newerTicket, reopened, closed, clipboard };
    struct Case {
        Change change;
        Stage stage;
        std::optional<Reason> expected;
    };
    const Case cases[] = {
        {Change::none, Stage::clipboardWrite, std::nullopt},
        {Change::none, Stage::autoPaste, std::nullopt},
        {Change::newerTicket, Stage::clipboardWrite, Reason::superseded},
        {Change::newerTicket, Stage::panelClose, Reason::superseded},
        {Change::newerTicket, Stage::autoPaste, Reason::superseded},
        {Change::reopened, Stage::panelClose, Reason::panelReopened},
        {Change::reopened, Stage::autoPaste, Reason::panelReopened},
        {Change::closed, Stage::clipboardWrite, Reason::panelClosed},
        {Change::closed, Stage::panelClose, Reason::panelClosed},
        // The controller closed the panel itself before the paste.
        {Change::closed, Stage::autoPaste, std::nullopt},
        {Change::clipboard, Stage::clipboardWrite, Reason::clipboardChanged},
        {Change::clipboard, Stage::autoPaste, Reason::clipboardChanged},
    };
    for (const Case& c : cases) {
        Gate g;
        // The session has to begin before the ticket is issued, or every case would be reported as
        // a reopened panel.
        g.gate.beginSession();
        const auto ticket = g.gate.issue();
        switch (c.change) {
        case Change::none:
            break;
        case Change::newerTicket:
            g.gate.issue();
            break;
        // The panel is shown again by the time of the check, but in a new session. The ticket
        // belongs to the old one and is therefore void.
        case Change::reopened:
            g.gate.setPanelShown(false);
            g.gate.beginSession();
            break;
        case Change::closed:
            g.gate.setPanelShown(false);
            break;
        case Change::clipboard:
            ++g.version;
            break;
        }
        EXPECT_EQ(g.gate.check(ticket, c.stage), c.expected)
            << int(c.change) << " at " << qPrintable(MenuBarCopyGate::name(c.stage));
    }
}

// Supersession is tested before the clipboard. The first ticket is both outdated and behind the
// version, and tolerating the clipboard change does not rescue it. The second is the newest
// ticket, so the clipboard is its one difference and tolerating that lets it pass.
TEST(CopyGate, TheFirstFailingTestDecidesAndOnlyItCanBeTolerated)
{
    Gate g;
    g.gate.beginSession();
    const auto ticket = g.gate.issue();
    g.gate.issue();
    ++g.version;
    EXPECT_EQ(g.gate.check(ticket, Stage::clipboardWrite, {Reason::clipboardChanged}),
              Reason::superseded);

    const auto fresh = g.gate.issue();
    ++g.version;
    EXPECT_EQ(g.gate.check(fresh, Stage::clipboardWrite, {Reason::clipboardChanged}), std::nullopt);
}

TEST(CopyGate, OurOwnWriteKeepsTheTicketValid)
{
    Gate g;
    g.gate.beginSession();
    auto ticket = g.gate.issue();
    ++g.version; // the card goes onto the clipboard
    // The ticket is a plain value held by the caller. Without this update the write just made
    // would look like somebody else's change and the check would drop the copy.
    ticket.clipboardVersion = g.gate.clipboardVersion();
    EXPECT_EQ(g.gate.check(ticket, Stage::panelClose), std::nullopt);
}

TEST(CopyGate, ATicketFromBeforeTheOpeningIsVoid)
{
    Gate g;
    const auto early = g.gate.issue();
    g.gate.beginSession();
    EXPECT_EQ(g.gate.check(early, Stage::clipboardWrite), Reason::panelReopened);
}

// The clock is a field, so seconds pass in a test without waiting.
struct Hold {
    MenuBarDropHold::Clock::time_point now{};
    MenuBarDropHold hold{[this] { return now; }};
};

TEST(DropHold, CloseRequestsAreRefusedWhileSomethingIsDraggedOrJustDropped)
{
    struct Case {
        bool button;
        bool dragOver;
        std::optional<std::chrono::milliseconds> dropAgo;
        Decision expected;
    };
    const Case cases[] = {
        {false, false, std::nullopt, Decision::close},
        {true, false, std::nullopt, Decision::startHold},
        {false, true, std::nullopt, Decision::startHold},
        {false, false, 400ms, Decision::startHold},
        {false, false, 500ms, Decision::startHold},
        {false, false, 600ms, Decision::close},
    };
    for (const Case& c : cases) {
        Hold h;
        // Moves the clock off zero, so that stepping back to the time of the drop below stays
        // after the epoch.
        h.now += 10s;
        h.hold.setDragOver(c.dragOver);
        if (c.dropAgo) {
            // Records the drop in the past and returns to the present. The grace period includes
            // its limit: a drop 500 ms ago still starts a hold, one 600 ms ago does not.
            h.now -= *c.dropAgo;
            h.hold.recordDrop();
            h.now += *c.dropAgo;
        }
        EXPECT_EQ(h.hold.shouldHold(c.button), c.expected);
        if (c.expected == Decision::startHold) {
            // Once started, a hold goes on even with the button up and is answered as holding, so
            // the caller starts its waiting just once.
            EXPECT_EQ(h.hold.shouldHold(false), Decision::holding);
        }
    }
}

// A drop 300 ms before the hold counts as part of it and the panel stays open; one 1000 ms before
// does not. Ending clears the hold either way, and ending one that never began returns false.
TEST(DropHold, AHoldEndsOpenOnlyWhenADropCameInAroundIt)
{
    struct Case {
        std::chrono::milliseconds holdAfterDrop;
        bool staysOpen;
    };
    for (const Case& c : {Case{300ms, true}, Case{1000ms, false}}) {
        Hold h;
        h.now += 10s;
        h.hold.recordDrop();
        h.now += c.holdAfterDrop;
        h.hold.shouldHold(true);
        EXPECT_EQ(h.hold.endHold(), c.staysOpen);
        EXPECT_FALSE(h.hold.isHolding());
    }
    Hold idle;
    EXPECT_FALSE(idle.hold.endHold());
}

// A drop made while the hold is running counts however long the hold has lasted, here two seconds.
TEST(DropHold, ADropDuringTheHoldKeepsThePanelOpen)
{
    Hold h;
    h.now += 10s;
    EXPECT_EQ(h.hold.shouldHold(true), Decision::startHold);
    h.now += 2s;
    h.hold.recordDrop();
    EXPECT_TRUE(h.hold.endHold());
}

// A drag-over flag or a running hold left behind would still refuse the close ten seconds later.
TEST(DropHold, ResetForgetsEverything)
{
    Hold h;
    h.hold.setDragOver(true);
    h.hold.recordDrop();
    h.hold.shouldHold(true);
    h.hold.reset();
    EXPECT_FALSE(h.hold.isDragOver());
    EXPECT_FALSE(h.hold.isHolding());
    h.now += 10s;
    EXPECT_EQ(h.hold.shouldHold(false), Decision::close);
}

} // namespace
