#include "OwnerSleep.h"

#include "AwaitTask.h"

#include <QCoroTask>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using namespace pinora;
using namespace std::chrono_literals;

namespace {

// Waits on behalf of `owner` and tells whether the owner was still there afterwards.
QCoro::Task<bool> waitFor(QObject* owner, std::chrono::milliseconds duration, bool* ended)
{
    QPointer<QObject> self(owner);
    OwnerSleep sleep(owner, duration);
    co_await sleep;
    *ended = true;
    co_return !self.isNull();
}

} // namespace

TEST(OwnerSleep, ResumesAfterItsTimeWhileTheOwnerLives)
{
    QObject owner;
    bool ended = false;
    const std::optional<bool> alive = pinora::testing::run(waitFor(&owner, 10ms, &ended));
    ASSERT_TRUE(alive);
    EXPECT_TRUE(*alive);
    // The timer it waited on goes with the wait, not with the owner.
    EXPECT_TRUE(owner.children().isEmpty());
}

TEST(OwnerSleep, EndsWithItsOwner)
{
    auto owner = std::make_unique<QObject>();
    bool ended = false;
    // An hour: only the owner's end can end it.
    auto task = waitFor(owner.get(), 1h, &ended);
    EXPECT_FALSE(ended);
    owner.reset();
    EXPECT_TRUE(ended);
    const std::optional<bool> alive = pinora::testing::run(std::move(task), 1000);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(*alive);
}

TEST(OwnerSleep, AnOwnerAlreadyGoneDoesNotWait)
{
    QObject* gone = nullptr;
    bool ended = false;
    const std::optional<bool> alive = pinora::testing::run(waitFor(gone, 1h, &ended), 1000);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(*alive);
}
