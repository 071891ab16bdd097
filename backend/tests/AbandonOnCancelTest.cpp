/*
 * Runs AbandonOnCancel over timed work and checks what the caller gets when nobody cancels, when
 * the cancellation comes during the sleep, and when it comes before the start. The work reports
 * through shared flags, so a test can still see what it did after its caller has left. The last
 * test uses ResumeOnce directly, with the value coming before the handler and then after it.
 */
#include "AbandonOnCancel.h"
#include "BackendTestSupport.h"
#include "NextSignal.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Work that sleeps, notes whether it was asked to cancel, then answers `value`.
struct SlowWork {
    int sleepMs = 0;
    std::optional<int> value;
    std::shared_ptr<bool> started = std::make_shared<bool>(false);
    std::shared_ptr<bool> sawCancel = std::make_shared<bool>(false);
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);

    AbandonOnCancel::Work<int> work() const
    {
        return [*this](CancellationToken token) -> QCoro::Task<std::optional<int>> {
            // Captures live in the closure and not in the coroutine frame, so the wait could
            // outlast them. This local copy keeps the value and the flags within reach afterwards.
            const SlowWork self = *this;
            *self.started = true;
            auto wait = sleep(self.sleepMs);
            co_await std::move(wait);
            *self.sawCancel = token.isCancelled();
            *self.finished = true;
            co_return self.value;
        };
    }
};

} // namespace

TEST(AbandonOnCancel, ReturnsTheWorksValueOrNothing)
{
    for (const std::optional<int> value : {std::optional<int>(7), std::optional<int>()}) {
        SlowWork slow{10, value};
        auto result = run(AbandonOnCancel::run<int>(slow.work(), CancellationToken()));
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, value);
    }
}

TEST(AbandonOnCancel, ACancelledCallerResumesAtOnceAndTheLateValueIsDropped)
{
    SlowWork slow{300, 7};
    CancellationSource caller;
    QTimer::singleShot(20, [&] { caller.cancel(); });
    auto result = run(AbandonOnCancel::run<int>(slow.work(), caller.token()));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    // The caller is back after about 20 ms while the work sleeps for 300, so the work cannot have
    // finished yet.
    EXPECT_FALSE(*slow.finished);

    // Let the work end: it was asked to cancel and its value goes nowhere.
    run(sleep(400));
    EXPECT_TRUE(*slow.finished);
    EXPECT_TRUE(*slow.sawCancel);
}

TEST(AbandonOnCancel, AnAlreadyCancelledCallerNeverStartsTheWork)
{
    SlowWork slow{10, 7};
    CancellationSource caller;
    caller.cancel();
    auto result = run(AbandonOnCancel::run<int>(slow.work(), caller.token()));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_FALSE(*slow.started);
}

TEST(ResumeOnceTest, LaterValuesChangeNothing)
{
    ResumeOnce<int> resolvedFirst;
    resolvedFirst.resume(1);
    resolvedFirst.resume(2);
    int got = 0;
    // With a value already in, install hands it to the handler at once and returns false; true
    // means the handler is kept for a later value.
    EXPECT_FALSE(resolvedFirst.install([&](int v) { got = v; }));
    EXPECT_EQ(got, 1);

    ResumeOnce<int> waiting;
    int calls = 0;
    EXPECT_TRUE(waiting.install([&](int v) { got = v, ++calls; }));
    waiting.resume(5);
    waiting.resume(6);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(calls, 1);
}
