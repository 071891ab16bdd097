/*
 * Checks through a source and its tokens that a handler stays registered only as long as the
 * object onCancel returned, and that cancelling is final.
 */
#include "CancellationToken.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(CancellationToken, HandlersRunOnceAndOnlyWhileRegistered)
{
    CancellationSource source;
    int kept = 0;
    int dropped = 0;
    // The result must be kept in a variable: letting go of it ends the registration, as the inner
    // scope does for `drop`.
    const auto keep = source.token().onCancel([&] { ++kept; });
    {
        const auto drop = source.token().onCancel([&] { ++dropped; });
    }
    source.cancel();
    source.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(source.token().isCancelled());
}

TEST(CancellationToken, LateHandlerRunsAtOnceAndDefaultTokenNeverFires)
{
    CancellationSource source;
    source.cancel();
    bool ran = false;
    const auto late = source.token().onCancel([&] { ran = true; });
    EXPECT_TRUE(ran);

    CancellationToken never;
    bool neverRan = false;
    const auto registration = never.onCancel([&] { neverRan = true; });
    EXPECT_FALSE(never.isCancelled());
    EXPECT_FALSE(neverRan);
}
