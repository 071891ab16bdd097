/*
 * Pins down the small value types of the account code: the text form of a sign-in method, equality
 * of users, the split between authentication and other errors, and the log category. Each test
 * builds its values directly, with no server or store.
 */
#include "AccountTypes.h"
#include "HttpTypes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(AccountSignInMethod, RawValuesRoundTripAndAreComparedExactly)
{
    // "Apple" and "apple " rule out case folding and trimming. "apple.com" is the identity
    // service's provider id, not a raw value of the method.
    const struct {
        const char* raw;
        std::optional<AccountSignInMethod> method;
    } cases[] = {
        {"apple", AccountSignInMethod::apple},
        {"google", AccountSignInMethod::google},
        {"password", AccountSignInMethod::password},
        {"Apple", std::nullopt},
        {"apple ", std::nullopt},
        {"apple.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(accountSignInMethod(QString::fromLatin1(c.raw)), c.method);
        if (c.method) {
            EXPECT_EQ(rawValue(*c.method), QString::fromLatin1(c.raw));
        }
    }
}

TEST(AuthUser, EqualOnlyWhenAllFourFieldsAre)
{
    const AuthUser user{QStringLiteral("u1"), QStringLiteral("a@example.com"),
                        AccountSignInMethod::apple, QStringLiteral("001.abc")};
    // Each variant differs from `user` in one field only, so a comparison that skipped that field
    // would fail on its own line. The id is the same in all of them.
    AuthUser otherMail = user;
    otherMail.email = QStringLiteral("b@example.com");
    AuthUser noMail = user;
    noMail.email.reset();
    AuthUser otherMethod = user;
    otherMethod.signInMethod = AccountSignInMethod::google;
    AuthUser noProvider = user;
    noProvider.providerUserID.reset();

    EXPECT_EQ(user, AuthUser(user));
    EXPECT_NE(user, otherMail);
    EXPECT_NE(user, noMail);
    EXPECT_NE(user, otherMethod);
    EXPECT_NE(user, noProvider);
    // Two absent values count as equal, so users without the optional fields still match.
    const AuthUser bare{QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(bare, AuthUser(bare));
}

TEST(SignInError, CancellationIsTheNetworkLayersAndNeverAnAuthError)
{
    const SignInError cancelled = SignInError::cancelled();
    // A cancellation is held as the other error, with no authentication error beside it. Code that
    // handles auth() alone would therefore miss it and has to ask isCancellation.
    EXPECT_TRUE(cancelled.isCancellation());
    EXPECT_EQ(cancelled.auth(), nullptr);
    ASSERT_NE(cancelled.other(), nullptr);
    EXPECT_TRUE(http::errors::isCancellation(*cancelled.other()));

    const SignInError invalid(AuthError::invalidResponse());
    EXPECT_FALSE(invalid.isCancellation());
    ASSERT_NE(invalid.auth(), nullptr);
    EXPECT_EQ(invalid.auth()->kind, AuthError::Kind::invalidResponse);

    const Error identity{QStringLiteral("identity"), 400, QStringLiteral("INVALID_IDP_RESPONSE")};
    // The service's error is kept whole inside the rejection, so its domain, code and message stay
    // available to the caller.
    const SignInError rejected(AuthError::rejected(identity));
    EXPECT_EQ(rejected.auth()->underlying, identity);
    EXPECT_FALSE(SignInError(identity).isCancellation());
}

TEST(AuthLog, WritesOnTheAuthCategoryOfTheBundle)
{
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(AuthLog::logger().categoryName(), "com.brackwell.Pinora.auth");
}
