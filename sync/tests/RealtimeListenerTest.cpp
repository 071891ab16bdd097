#include "RealtimeListener.h"

#include "BackendFixture.h"
#include "ManualSyncClock.h"

#include <QTest>

using namespace pinora;
using namespace pinora::testing;

namespace {

// The listener against the fake backend's event stream, with time stepped by hand and the
// random factor fixed at 1 (clamped into each range asked for).
class Realtime : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        transport = std::make_shared<APIClientTransport>(client());
        listener.emplace(transport, RetryPolicy::realtimeReconnect, clock);
        listener->onEvent = [this] { ++events; };
        listener->onMaintenance = [this](const APIError& error) { maintenance.append(error); };
    }

    int connects() const { return backend.requests(QStringLiteral("/v1/sync/events")).size(); }
    // Waits until the loop sits in a wait of the clock, and gives that wait's length.
    double nextWait()
    {
        if (!QTest::qWaitFor([this] { return clock->pendingCount() > 0; }, 10'000))
            return -1;
        return clock->nextDue();
    }
    bool waitForConnected(int expectedEvents)
    {
        return QTest::qWaitFor(
            [&] { return backend.openEventStreams() == 1 && events == expectedEvents; }, 10'000);
    }
    void refuseNextConnect(int status, const QByteArray& body = {})
    {
        backend.injectFault(Fault::answer("GET", QStringLiteral("/v1/sync/events"), status, body));
    }

    std::shared_ptr<ManualSyncClock> clock = std::make_shared<ManualSyncClock>();
    std::shared_ptr<APIClientTransport> transport;
    // Made once the backend listens.
    std::optional<RealtimeListener> listener;
    int events = 0;
    QList<APIError> maintenance;
};

} // namespace

TEST_F(Realtime, EachConnectionAndEachChangeLineReportsOnce)
{
    listener->start();
    listener->start();
    ASSERT_TRUE(waitForConnected(1));
    for (const QByteArray& line :
         {QByteArray("event: change"), QByteArray(": keep-alive"), QByteArray("data: {}"),
          QByteArray(" event: change"), QByteArray("data: event: change"),
          QByteArray("event: changes of folder"), QByteArray("event: other"), QByteArray("id: 7"),
          QByteArray("\xFF\xFE\x00garbage", 10)})
        backend.sendEventLine(line);
    // Once the server ends the stream, the listener pauses only after reading every line
    // before the end: the count is then final. The pause is the one after a close, so no
    // line broke the stream.
    backend.closeEventStreams();
    EXPECT_GT(nextWait(), 0);
    EXPECT_EQ(clock->jitterRanges.last(), std::make_pair(1.0, 3.0));
    EXPECT_EQ(events, 3);
    EXPECT_EQ(connects(), 1);
}

TEST_F(Realtime, AStreamTheServerClosesReconnectsAfterAPause)
{
    clock->jitterFactor = 2;
    listener->start();
    ASSERT_TRUE(waitForConnected(1));
    backend.sendEventBytes("event: cha");
    backend.closeEventStreams();
    EXPECT_EQ(nextWait(), 2);
    EXPECT_EQ(clock->jitterRanges.last(), std::make_pair(1.0, 3.0));
    EXPECT_EQ(connects(), 1);
    clock->advance(2);
    ASSERT_TRUE(waitForConnected(2));
    EXPECT_EQ(connects(), 2);
}

TEST_F(Realtime, FailuresBackOffByAttemptAndRefusedTokensWaitLonger)
{
    struct Step {
        int status;
        double wait;
    };
    // The 1 s policy doubling to its 60 s cap; a refused token waits 300 s and still counts.
    const Step steps[] = {{500, 1},  {502, 2},  {403, 300}, {500, 8}, {401, 300},
                          {500, 32}, {500, 60}, {500, 60},  {500, 60}};
    for (const Step& step : steps)
        refuseNextConnect(step.status);
    listener->start();
    int attempt = 0;
    for (const Step& step : steps) {
        ++attempt;
        EXPECT_EQ(nextWait(), step.wait) << "attempt " << attempt;
        EXPECT_EQ(connects(), attempt);
        clock->advance(step.wait);
    }
    ASSERT_TRUE(waitForConnected(1));
    EXPECT_TRUE(maintenance.isEmpty());

    // A connection resets the count: the next failure waits 1 s again.
    clock->jitterFactor = 0.1;
    backend.sendEventBytes(QByteArray(70 * 1024, 'x'));
    EXPECT_EQ(nextWait(), 0.5);
    EXPECT_EQ(clock->jitterRanges.last(), std::make_pair(0.5, 1.5));
}

TEST_F(Realtime, MaintenanceEndsTheLoopAfterOneReport)
{
    refuseNextConnect(503, errorEnvelope(QStringLiteral("maintenance_mode"),
                                         QStringLiteral("2026-03-01T12:00:00Z")));
    listener->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return maintenance.size() == 1; }, 10'000));
    EXPECT_EQ(maintenance.first().code, QStringLiteral("maintenance_mode"));
    EXPECT_TRUE(maintenance.first().estimatedEndAt.has_value());
    EXPECT_EQ(clock->pendingCount(), 0);
    EXPECT_EQ(events, 0);

    // The loop ended but counts as running until its owner stops it; then a start, as the
    // engine makes it, reconnects with the callbacks it brings.
    RealtimeListening& engineSide = *listener;
    EXPECT_TRUE(engineSide.isRunning());
    engineSide.start([] {}, {});
    EXPECT_EQ(connects(), 1);
    engineSide.stop();
    EXPECT_FALSE(engineSide.isRunning());
    int engineEvents = 0;
    engineSide.start([&] { ++engineEvents; }, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return engineEvents == 1; }, 10'000));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(maintenance.size(), 1);
}

TEST_F(Realtime, StoppingEndsTheLoopInAnyWaitWithoutACallback)
{
    // In the back-off.
    refuseNextConnect(500);
    listener->start();
    ASSERT_GT(nextWait(), 0);
    listener->stop();
    EXPECT_EQ(clock->pendingCount(), 0);
    clock->advance(100);
    EXPECT_EQ(connects(), 1);

    // While connected.
    listener->start();
    ASSERT_TRUE(waitForConnected(1));
    listener->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.openEventStreams() == 0; }, 10'000));
    backend.sendEventLine("event: change");
    EXPECT_EQ(events, 1);

    // In the pause after the server closed the stream.
    listener->start();
    ASSERT_TRUE(waitForConnected(2));
    backend.closeEventStreams();
    ASSERT_GT(nextWait(), 0);
    listener->stop();
    clock->advance(100);
    EXPECT_EQ(connects(), 3);
    EXPECT_EQ(events, 2);
    EXPECT_TRUE(maintenance.isEmpty());
}

TEST_F(Realtime, ADestroyedListenerCallsNothingMore)
{
    auto owned =
        std::make_unique<RealtimeListener>(transport, RetryPolicy::realtimeReconnect, clock);
    int calls = 0;
    owned->onEvent = [&] { ++calls; };
    owned->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 10'000));
    owned.reset();
    backend.sendEventLine("event: change");
    backend.closeEventStreams();
    clock->advance(100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clock->pendingCount(), 0);
}
