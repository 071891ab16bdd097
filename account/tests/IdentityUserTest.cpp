/*
 * Checks how an IdentityUser turns into the app's AuthUser and how it passes through JSON. One
 * table runs provider lists through authUser and compares the chosen method and provider user ID.
 * The other test writes a user with toJson, reads it back inside json::decode, then gives
 * malformed texts to the same reader.
 */
#include "IdentityUser.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {
IdentityUser::Provider provider(const char* id, const char* uid)
{
    return {QString::fromLatin1(id), QString::fromLatin1(uid)};
}
} // namespace

TEST(IdentityUser, SignInMethodIsTheFirstOfAppleGooglePasswordWhateverTheServiceOrder)
{
    // Method and provider user ID must come from the same entry: with password p1 listed before
    // google.com g1, the result is google with g1. List order counts only between entries of one
    // provider, where a1 wins over a2. An unknown ID, or a known one in other letter case, leaves
    // both empty.
    const struct {
        const char* name;
        QList<IdentityUser::Provider> providers;
        std::optional<AccountSignInMethod> method;
        std::optional<QString> providerUserID;
    } cases[] = {
        {"google before apple",
         {provider("google.com", "g1"), provider("apple.com", "a1")},
         AccountSignInMethod::apple,
         QStringLiteral("a1")},
        {"password before google",
         {provider("password", "p1"), provider("google.com", "g1")},
         AccountSignInMethod::google,
         QStringLiteral("g1")},
        {"password only",
         {provider("password", "p1")},
         AccountSignInMethod::password,
         QStringLiteral("p1")},
        {"two apple entries",
         {provider("apple.com", "a1"), provider("apple.com", "a2")},
         AccountSignInMethod::apple,
         QStringLiteral("a1")},
        {"unknown provider", {provider("github.com", "x")}, std::nullopt, std::nullopt},
        {"ids compared exactly",
         {provider("Apple.com", "x"), provider("google", "y")},
         std::nullopt,
         std::nullopt},
        {"no providers", {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IdentityUser user{QStringLiteral("u1"), QStringLiteral("a@example.com"), c.providers};
        const AuthUser converted = authUser(user);
        EXPECT_EQ(converted.uid, QStringLiteral("u1"));
        EXPECT_EQ(converted.email, QStringLiteral("a@example.com"));
        EXPECT_EQ(converted.signInMethod, c.method);
        EXPECT_EQ(converted.providerUserID, c.providerUserID);
    }
}

TEST(IdentityUser, ReadsStrictlyAndRoundTrips)
{
    // This user has no email, so the round trip also shows that an absent email comes back absent.
    const IdentityUser user{QStringLiteral("u1"),
                            std::nullopt,
                            {provider("apple.com", "a1"), provider("password", "p")}};
    const auto back = json::decode(
        [&] { return IdentityUser::read(json::Object(QJsonValue(user.toJson()), QString())); });
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, user);

    // One bad field rejects the whole user; the reader does not drop it and keep the rest.
    const char* bad[] = {
        R"({})",
        R"({"uid":""})",
        R"({"uid":7})",
        R"({"uid":"u","email":3})",
        R"({"uid":"u","providers":{}})",
        R"({"uid":"u","providers":[{"providerId":"apple.com"}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(json::decode([&] {
            return IdentityUser::read(json::Object(json::parse(QByteArray(text)), QString()));
        }));
    }
}
