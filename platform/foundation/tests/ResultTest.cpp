/*
 * Checks that Result and Status tell success from failure and hand back what they were given.
 */
#include "Error.h"
#include "Result.h"

#include <cerrno>

#include <gtest/gtest.h>

using namespace pinora;

TEST(Result, CarriesValueOrError)
{
    Result<int> good = 7;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);

    Result<int> bad = posixError(EBUSY);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().domain, ErrorDomain::posix);
    EXPECT_EQ(bad.error().code, EBUSY);

    // A default-made Status is a success; failure takes an Error.
    Status done;
    EXPECT_TRUE(done.ok());
    Status failed = posixError(0);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, EIO) << "a failure with no errno is EIO";
}
