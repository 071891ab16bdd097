/*
 * Exercises claiming and handing over in both AppInstance implementations: the bus version with a
 * real second process, the in-memory one with two objects. The two-process tests claim the name as
 * primary, start a child that runs secondStart, and keep the event loop going until the child has
 * exited and the signal has arrived. The bus tests share one name, so a primary must be gone
 * before the next test claims it.
 */
#include "DBusAppInstance.h"
#include "MemoryAppInstance.h"

#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace pinora;

namespace {

const QString testService = QStringLiteral("com.brackwell.Pinora.InstanceTest");

// Child: claims the name the parent holds and hands over what argv asks for:
// "raise", or a link. Exits 0 as a secondary whose request was taken, 10 + role otherwise,
// 20 when the request was refused.
int secondStart(const QStringList& args)
{
    DBusAppInstance instance(testService);
    const AppInstance::Role role = instance.claim();
    // The exit code tells which role the child got instead: 10 means it became primary, 12 that it
    // ran alone.
    if (role != AppInstance::Role::secondary)
        return 10 + static_cast<int>(role);
    const bool taken = args.value(0) == QLatin1String("raise") ? instance.raisePrimary()
                                                               : instance.handLink(args.value(0));
    return taken ? 0 : 20;
}
// The name has to match the first argument the tests give to startChild.
PINORA_CHILD_ROLE("second-start", secondStart);

// Waits for a child without blocking this process's event loop, which must answer its calls.
int finish(QProcess& child)
{
    const bool done = QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 20000);
    EXPECT_TRUE(done) << "child still running";
    // A crash gives -1, which differs from the codes secondStart returns.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace

TEST(DBusAppInstance, FirstClaimIsPrimaryAndASecondProcessIsSecondary)
{
    DBusAppInstance primary(testService);
    ASSERT_EQ(primary.claim(), AppInstance::Role::primary);
    EXPECT_EQ(primary.claim(), AppInstance::Role::primary) << "the role is decided once";

    // The spy has to exist before the child starts, because the signal may already be delivered
    // while finish runs the event loop.
    QSignalSpy raised(&primary, &AppInstance::raiseRequested);
    std::unique_ptr<QProcess> child(
        pinora::testing::startChild(QStringLiteral("second-start"), {"raise"}));
    EXPECT_EQ(finish(*child), 0);
    // The child is answered before the queued signal is delivered, so it may have exited while the
    // signal still waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised.count() == 1; }, 5000));
}

TEST(DBusAppInstance, LinkFromASecondProcessReachesThePrimaryUnchanged)
{
    DBusAppInstance primary(testService);
    ASSERT_EQ(primary.claim(), AppInstance::Role::primary);
    QSignalSpy links(&primary, &AppInstance::linkReceived);

    const QString link = QStringLiteral("pinora://copy?id=0F6E1B1C-2D3A-4B5C-8D9E-0A1B2C3D4E5F");
    std::unique_ptr<QProcess> child(
        pinora::testing::startChild(QStringLiteral("second-start"), {link}));
    EXPECT_EQ(finish(*child), 0);
    // Stops the test when no link came, since the next line reads the first entry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return links.count() == 1; }, 5000));
    EXPECT_EQ(links.at(0).at(0).toString(), link);
}

TEST(DBusAppInstance, PrimaryRefusesEmptyAndOversizedLinksFromTheBus)
{
    DBusAppInstance primary(testService);
    ASSERT_EQ(primary.claim(), AppInstance::Role::primary);
    QSignalSpy links(&primary, &AppInstance::linkReceived);

    // Called straight on the bus, as a client that skips our own length check would.
    for (const QString& link :
         {QString(), QString(AppInstance::maxLinkLength + 1, QLatin1Char('a'))}) {
        QDBusMessage call = QDBusMessage::createMethodCall(testService, DBusAppInstance::objectPath,
                                                           DBusAppInstance::interfaceName,
                                                           QStringLiteral("OpenLink"));
        call << link;
        // The called object lives in this same process, so the call is made without blocking and
        // qWaitFor keeps the event loop running meanwhile.
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
        EXPECT_TRUE(pending.isError()) << "length " << link.size();
    }
    // A link let through by mistake would be signalled only after the reply, so the loop runs a
    // little longer before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(links.count(), 0);
}

TEST(DBusAppInstance, NameIsFreeAgainOnceThePrimaryIsGone)
{
    {
        // Leaving the scope runs the destructor, which gives the name back, so the same process
        // can claim it again.
        DBusAppInstance primary(testService);
        ASSERT_EQ(primary.claim(), AppInstance::Role::primary);
    }
    DBusAppInstance next(testService);
    EXPECT_EQ(next.claim(), AppInstance::Role::primary);
}

TEST(WithoutBus, ClaimRunsAloneAndHandsNothing)
{
    if (QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "runs as instance_tests_without_bus";
    DBusAppInstance instance(testService);
    EXPECT_EQ(instance.claim(), AppInstance::Role::alone);
    // Both calls need the secondary role, so an instance that runs alone gets false without
    // anything being sent.
    EXPECT_FALSE(instance.raisePrimary());
    EXPECT_FALSE(instance.handLink(QStringLiteral("pinora://copy")));
}

TEST(MemoryAppInstance, SecondInstanceHandsItsLinkToTheFirst)
{
    auto registry = std::make_shared<MemoryAppInstance::Registry>();
    MemoryAppInstance first(registry);
    MemoryAppInstance second(registry);
    ASSERT_EQ(first.claim(), AppInstance::Role::primary);
    ASSERT_EQ(second.claim(), AppInstance::Role::secondary);
    QSignalSpy links(&first, &AppInstance::linkReceived);
    EXPECT_TRUE(second.handLink(QStringLiteral("pinora://copy?id=x")));
    // handLink only queues the signal, so it arrives once the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return links.count() == 1; }, 1000));
}
