/*
 * Checks the in-memory store through its coroutine interface: overwriting, removal, and an
 * injected failure that must stay distinct from an absent value.
 */
#include "MemorySecretStore.h"
#include "TestSupport.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace pinora;

namespace {
template <typename T> T await(QCoro::Task<T> task)
{
    // The memory store never suspends, so its tasks are done when they return.
    std::optional<T> out;
    // QCoro tasks start at once, so this lambda runs to its end within the statement and fills
    // `out`. A task that suspended would leave `out` empty for the dereference below.
    [&]() -> QCoro::Task<void> { out.emplace(co_await std::move(task)); }();
    return std::move(*out);
}
} // namespace

TEST(MemorySecretStore, KeepsReplacesAndRemovesSecrets)
{
    MemorySecretStore store;
    EXPECT_EQ(*await(store.read("refresh")), std::nullopt);
    EXPECT_TRUE(await(store.write("refresh", "one")));
    EXPECT_TRUE(await(store.write("refresh", "two")));
    EXPECT_EQ(*await(store.read("refresh")), QByteArray("two"));
    EXPECT_TRUE(await(store.remove("refresh")));
    // The second removal finds nothing and must still succeed.
    EXPECT_TRUE(await(store.remove("refresh")));
    EXPECT_EQ(*await(store.read("refresh")), std::nullopt);
}

TEST(MemorySecretStore, ALockedKeychainIsAnErrorNotAnEmptyRead)
{
    MemorySecretStore store;
    await(store.write("refresh", "one"));
    store.failure = Error{SecretStore::errorDomain, 4, QStringLiteral("locked")};
    const auto read = await(store.read("refresh"));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().domain, SecretStore::errorDomain);
    EXPECT_FALSE(await(store.write("refresh", "x")));
}
