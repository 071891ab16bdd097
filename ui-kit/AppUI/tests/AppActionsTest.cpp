/*
 * Checks a one-slot command mailbox and a list of switch targets held by the same object. send()
 * stores a command and then raises a token, whose signal tells a receiver to call takePending();
 * that hands the command over and empties the slot. The tests count signals to pin down which
 * calls notify, and show that publishing targets leaves the token and the slot alone.
 */
#include "AppActions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pinora {
namespace {

using Kind = AppAction::Kind;

// A home screen that reacts to every ring of the doorbell by taking the mailbox.
struct Consumer {
    explicit Consumer(AppActions& bus) : bus(bus)
    {
        QObject::connect(&bus, &AppActions::tokenChanged, [this] {
            // The handler runs inside send(), so the slot is empty again before the next send.
            // That is why two equal commands in a row are both performed.
            if (auto action = this->bus.takePending())
                performed.append(*action);
        });
    }
    AppActions& bus;
    QList<AppAction> performed;
};

TEST(AppActions, StartsEmpty)
{
    AppActions bus;
    EXPECT_TRUE(bus.switchTargets().isEmpty());
    EXPECT_FALSE(bus.selectedTargetID());
    EXPECT_FALSE(bus.pending());
    EXPECT_EQ(bus.token(), 0);
}

TEST(AppActions, SendStoresBeforeRinging)
{
    AppActions bus;
    std::optional<AppAction> seenAtRing;
    // Reads the slot during the signal itself: if the token were raised before the command was
    // stored, seenAtRing would stay empty.
    QObject::connect(&bus, &AppActions::tokenChanged, [&] { seenAtRing = bus.pending(); });
    bus.send(AppAction::selectFolder(3));
    ASSERT_TRUE(seenAtRing);
    EXPECT_EQ(*seenAtRing, AppAction::selectFolder(3));
    EXPECT_EQ(bus.token(), 1);
}

TEST(AppActions, TwoSendsBeforeTakingKeepOnlyTheSecond)
{
    AppActions bus;
    bus.send(AppAction::of(Kind::newTextCard));
    bus.send(AppAction::of(Kind::sync));
    EXPECT_EQ(bus.token(), 2);
    EXPECT_EQ(bus.takePending(), AppAction::of(Kind::sync));

    // The slot was emptied by the take above. Another take returns nothing, emits nothing and
    // leaves the token at 2.
    QSignalSpy pendingSpy(&bus, &AppActions::pendingChanged);
    EXPECT_FALSE(bus.takePending());
    EXPECT_EQ(pendingSpy.count(), 0);
    EXPECT_EQ(bus.token(), 2);
}

TEST(AppActions, SameCommandTwiceIsPerformedTwice)
{
    AppActions bus;
    Consumer home(bus);
    QSignalSpy tokenSpy(&bus, &AppActions::tokenChanged);
    bus.send(AppAction::of(Kind::nextFolder));
    bus.send(AppAction::of(Kind::nextFolder));
    EXPECT_EQ(tokenSpy.count(), 2);
    EXPECT_EQ(home.performed,
              (QList<AppAction>{AppAction::of(Kind::nextFolder), AppAction::of(Kind::nextFolder)}));
}

TEST(AppActions, RepeatedSendOfPendingCommandDoesNotNotifyPending)
{
    AppActions bus;
    bus.send(AppAction::of(Kind::manageFolders));
    QSignalSpy pendingSpy(&bus, &AppActions::pendingChanged);
    QSignalSpy tokenSpy(&bus, &AppActions::tokenChanged);
    // The slot already holds an equal command, so pending does not change, but the token still
    // rises. A receiver that must notice every send has to listen to the token.
    bus.send(AppAction::of(Kind::manageFolders));
    EXPECT_EQ(pendingSpy.count(), 0);
    EXPECT_EQ(tokenSpy.count(), 1);
}

TEST(AppActions, CommandEqualityLooksAtPayloadOnlyWhereThereIsOne)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    EXPECT_EQ(AppAction::selectFolder(2), AppAction::selectFolder(2));
    EXPECT_NE(AppAction::selectFolder(2), AppAction::selectFolder(3));
    EXPECT_EQ(AppAction::showFolder(a), AppAction::showFolder(a));
    EXPECT_NE(AppAction::showFolder(a), AppAction::showFolder(b));
    EXPECT_NE(AppAction::showFolder(a), AppAction::selectFolder(0));
    // A stray payload on a command without one does not make two commands differ.
    AppAction stray = AppAction::of(Kind::sync);
    stray.slot = 7;
    EXPECT_EQ(stray, AppAction::of(Kind::sync));
}

TEST(AppActions, PublishingTheSameSwitcherWakesNobody)
{
    AppActions bus;
    const QUuid folder = QUuid::createUuid();
    const QList<SwitchTarget> targets{
        {QUuid::createUuid(), QStringLiteral("Recents"), QStringLiteral("clock")},
        {folder, QStringLiteral("Work"), QStringLiteral("folder.fill")},
    };
    QSignalSpy listSpy(&bus, &AppActions::switchTargetsChanged);
    QSignalSpy selectionSpy(&bus, &AppActions::selectedTargetIDChanged);
    bus.updateSwitchTargets(targets, folder);
    EXPECT_EQ(listSpy.count(), 1);
    EXPECT_EQ(selectionSpy.count(), 1);

    bus.updateSwitchTargets(targets, folder);
    EXPECT_EQ(listSpy.count(), 1);
    EXPECT_EQ(selectionSpy.count(), 1);

    // One name differs while the selected ID stays the same, so the list signal goes to 2 and the
    // selection signal stays at 1.
    QList<SwitchTarget> renamed = targets;
    renamed[1].name = QStringLiteral("Home");
    bus.updateSwitchTargets(renamed, folder);
    EXPECT_EQ(listSpy.count(), 2);
    EXPECT_EQ(selectionSpy.count(), 1);

    // Now only the selection changes, from a folder to none, and that counts as a change of its
    // own.
    bus.updateSwitchTargets(renamed, std::nullopt);
    EXPECT_EQ(selectionSpy.count(), 2);
    EXPECT_EQ(bus.token(), 0);
    EXPECT_FALSE(bus.pending());
}

TEST(AppActions, SwitcherReadsInQmlAsUpperCaseIds)
{
    AppActions bus;
    // The source text is lower case on purpose: QUuid::toString() would give lower case in braces,
    // while QML must read upper case without them.
    const QUuid folder = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    bus.updateSwitchTargets({{folder, QStringLiteral("Work"), QStringLiteral("folder.fill")}},
                            folder);
    const QVariantList list = bus.property("switchTargets").toList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toMap().value(QStringLiteral("id")).toString(),
              QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(bus.property("selectedTargetID").toString(),
              QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
}

} // namespace
} // namespace pinora
