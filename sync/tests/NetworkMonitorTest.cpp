/*
 * Checks how a monitor turns reported network paths into an online flag, a change signal and
 * handler calls. A scripted source keeps the callback that start() passes to it, and the tests
 * call that callback in place of the system. A report takes effect only when the event loop next
 * runs, so events must be processed before its outcome is checked. The last test uses the system's
 * own source and compares the monitor with what that source reported.
 */
#include "NetworkMonitor.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Hands the test the update callback, so it reports paths the way the system would.
class ScriptedPaths final : public NetworkPathSource {
public:
    explicit ScriptedPaths(int* starts) : m_starts(starts) {}

    void start(QObject*, std::function<void(bool)> update) override
    {
        ++*m_starts;
        report = std::move(update);
    }

    // Empty until the monitor is started; calling it before then throws std::bad_function_call.
    std::function<void(bool)> report;

private:
    int* m_starts;
};

struct Monitored {
    int starts = 0;
    // Borrowed: the source is moved into the monitor, so this must not be used once the monitor is
    // reset.
    ScriptedPaths* paths = nullptr;
    std::unique_ptr<NetworkMonitor> monitor;
    int handlerCalls = 0;

    Monitored()
    {
        auto source = std::make_unique<ScriptedPaths>(&starts);
        paths = source.get();
        monitor = std::make_unique<NetworkMonitor>(std::move(source));
        // The handler holds this, so a Monitored has to stay at the address where it was built.
        monitor->addHandler([this] { ++handlerCalls; });
    }

    // Reports a path and lets the GUI thread apply it.
    void report(bool usable)
    {
        paths->report(usable);
        QCoreApplication::processEvents();
    }
};

// Sync must keep trying where NetworkManager's own connectivity check fails (switched off,
// a captive portal, a backend on the intranet): only a machine with no network waits.
TEST(NetworkPathSource, OnlyADisconnectedMachineHoldsSyncBack)
{
    using R = QNetworkInformation::Reachability;
    const std::pair<R, bool> cases[] = {
        {R::Online, true}, {R::Site, true}, {R::Local, true},
        {R::Unknown, true}, {R::Disconnected, false},
    };
    for (const auto& [reachability, usable] : cases)
        EXPECT_EQ(NetworkPathSource::isUsable(reachability), usable) << int(reachability);
}

} // namespace

TEST(NetworkMonitor, StartsOnceAndOnline)
{
    Monitored m;
    EXPECT_TRUE(m.monitor->isOnline());
    m.monitor->start();
    m.monitor->start();
    EXPECT_EQ(m.starts, 1);
}

TEST(NetworkMonitor, HandlersRunOnlyWhenTheNetworkComesBack)
{
    struct Case {
        const char* name;
        QList<bool> reports;
        int handlerCalls;
        int changes;
        bool online;
    };
    const Case cases[] = {
        {"a usable first path calls nothing", {true}, 0, 0, true},
        {"offline then back", {true, false, true}, 1, 2, true},
        {"usable twice notifies nobody", {true, true}, 0, 0, true},
        {"offline only", {false}, 0, 1, false},
        {"offline twice, then back", {false, false, true}, 1, 2, true},
        {"flapping", {false, true, false, true}, 2, 4, true},
    };
    for (const auto& c : cases) {
        Monitored m;
        m.monitor->start();
        // The spy attaches after start(), so it counts only changes made by the reports. The
        // monitor begins online: in the flapping row each of the four reports flips the state,
        // giving 4 changes, and the two flips back to online give 2 handler calls.
        QSignalSpy changes(m.monitor.get(), &NetworkMonitor::isOnlineChanged);
        for (bool usable : c.reports)
            m.report(usable);
        EXPECT_EQ(m.handlerCalls, c.handlerCalls) << c.name;
        EXPECT_EQ(changes.size(), c.changes) << c.name;
        EXPECT_EQ(m.monitor->isOnline(), c.online) << c.name;
    }
}

TEST(NetworkMonitor, AReportIsAppliedAfterItReturnsAndInOrder)
{
    Monitored m;
    m.monitor->start();
    // Calls the callback directly, without the event processing in m.report(), so both reports are
    // waiting when events run. Had only the latest state been applied, the handler count would be
    // 0, not 1.
    m.paths->report(false);
    EXPECT_TRUE(m.monitor->isOnline());
    m.paths->report(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.monitor->isOnline());
    EXPECT_EQ(m.handlerCalls, 1);
}

TEST(NetworkMonitor, AHandlerAddedLaterRunsOnTheNextReturn)
{
    Monitored m;
    m.monitor->start();
    m.report(false);
    QStringList order;
    m.monitor->addHandler([&] { order.append(QStringLiteral("late")); });
    m.monitor->addHandler([&] {
        order.append(QStringLiteral("adder"));
        m.monitor->addHandler([&] { order.append(QStringLiteral("added during the call")); });
    });
    m.report(true);
    // A handler added while handlers run is left out of that round. The fixture's own handler ran
    // too, but it shows in handlerCalls, not here.
    EXPECT_EQ(order, QStringList({QStringLiteral("late"), QStringLiteral("adder")}));
    EXPECT_EQ(m.handlerCalls, 1);
}

TEST(NetworkMonitor, ReportsAfterTheMonitorIsGoneDoNothing)
{
    Monitored m;
    m.monitor->start();
    // Copied first, because paths dangles once the monitor is gone.
    auto report = m.paths->report;
    m.monitor.reset();
    report(false);
    report(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(m.handlerCalls, 0);
}

TEST(NetworkMonitor, TheSystemSourceReportsWhatTheSystemKnowsAtOnceAndTheMonitorFollows)
{
    // Whichever network information this machine has (none counts as usable), one report
    // arrives during start, with its usability, and the monitor goes by it.
    std::vector<bool> reports;
    // Declared after reports and so destroyed first, while the vector the callback fills still
    // exists.
    QObject context;
    NetworkPathSource::system()->start(&context, [&](bool usable) { reports.push_back(usable); });
    ASSERT_EQ(reports.size(), 1u);
    const QNetworkInformation* information = QNetworkInformation::instance();
    const bool known =
        information && information->supports(QNetworkInformation::Feature::Reachability);
    // With no information the left side is true and the right is skipped, so a null pointer is
    // never followed.
    EXPECT_EQ(reports.front(),
              !known || NetworkPathSource::isUsable(information->reachability()));

    NetworkMonitor monitor(NetworkPathSource::system());
    monitor.start();
    QCoreApplication::processEvents();
    EXPECT_EQ(monitor.isOnline(), reports.front());
}
