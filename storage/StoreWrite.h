#pragma once

#include "StoreLease.h"

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace pinora {

class ModelContext;

// Runs one write of the shared store while holding its "write" lease, so that writes of
// the main program, the widget and extensions never interleave.
//
// Re-entrant on one thread: a write nested inside another write of the same store runs at
// once. Otherwise the write waits in line for the lease (StoreLeaseTicket) for up to 1 s,
// blocking the thread; then the body does not run and the result is a posix EBUSY. A lock
// file that cannot be opened fails at once with the open's errno. Stores kept in memory
// only take no lease.
//
// The body may return nothing, a value, or a Result; withLock returns a Status, a
// Result of the value, or that same Result. An exception from the body passes through after
// the lease is given up.
namespace StoreWrite {

namespace detail {

template <typename T> struct LockedResult {
    using type = Result<T>;
};
template <typename T, typename E> struct LockedResult<Result<T, E>> {
    using type = Result<T, E>;
};

// What one withLock holds while its body runs.
class Hold {
public:
    Hold() = default;
    Hold(QString url, StoreLease lease) : m_url(std::move(url)), m_lease(std::move(lease)) {}
    Hold(Hold&& other) noexcept
        : m_url(std::exchange(other.m_url, QString())), m_lease(std::move(other.m_lease))
    {
    }
    Hold& operator=(Hold&&) = delete;
    ~Hold();

private:
    QString m_url;
    std::optional<StoreLease> m_lease;
};

// Takes the "write" lease, or holds nothing when none is needed.
Result<Hold> enter(const ModelConfiguration& configuration);
// Holds `lease`, already taken, as this thread's "write" lease of the store.
Hold adopt(const ModelConfiguration& configuration, StoreLease lease);

} // namespace detail

template <typename Body>
auto withLock(const ModelConfiguration& configuration, Body&& body) ->
    typename detail::LockedResult<std::invoke_result_t<Body>>::type
{
    using Returned = std::invoke_result_t<Body>;
    auto hold = detail::enter(configuration);
    if (!hold)
        return hold.error();
    if constexpr (std::is_void_v<Returned>) {
        std::forward<Body>(body)();
        return {};
    } else {
        return std::forward<Body>(body)();
    }
}

// The same for the store of a context's container, for writers that hold a context. (A
// template only so that this header needs no more than a declaration of ModelContext.)
template <typename Context, typename Body>
requires std::same_as<Context, ModelContext>
auto withLock(const Context& context, Body&& body)
{
    return withLock(context.configuration(), std::forward<Body>(body));
}

// The same with the "write" lease already taken (waited for with StoreLease::wait, so that
// the thread's event loop ran meanwhile): writes inside the body take it again at once.
// The lease is given up when the body ends.
template <typename Body>
auto withLease(const ModelConfiguration& configuration, StoreLease lease, Body&& body)
    -> std::invoke_result_t<Body>
{
    auto hold = detail::adopt(configuration, std::move(lease));
    return std::forward<Body>(body)();
}

// Whether this thread holds the "write" lease of the store through withLock right now.
bool isHeld(const ModelConfiguration& configuration);

// Makes a "write" lease that was waited for elsewhere (on a worker thread, so the GUI
// thread never blocks in line) this thread's hold: while the result lives, withLock on
// this thread runs at once. Destroy it on this thread.
detail::Hold adopt(const ModelConfiguration& configuration, StoreLease lease);

} // namespace StoreWrite
} // namespace pinora
