/*
 * Keeps, per thread, the urls of stores whose lease is held, so nested writes run at once.
 * Entering waits for the lease, while adopting takes one already had. Both record the url and
 * return a hold whose destructor removes it.
 */
#include "StoreWrite.h"

#include <QSet>

#include <cerrno>
#include <chrono>

namespace pinora::StoreWrite {
namespace {

constexpr auto patience = std::chrono::seconds(1);

// The stores whose "write" lease this thread holds. Per thread: a write that another
// thread starts during ours must wait for the lease like any other writer.
QSet<QString>& heldStores()
{
    thread_local QSet<QString> held;
    return held;
}

} // namespace

namespace detail {

Hold::~Hold()
{
    // Nested, in-memory and moved-from holds have an empty url, so only the outermost hold ends
    // the record. The lease closes after this body, when m_lease is destroyed.
    if (!m_url.isEmpty())
        heldStores().remove(m_url);
}

Result<Hold> enter(const ModelConfiguration& configuration)
{
    if (configuration.isStoredInMemoryOnly || heldStores().contains(configuration.url))
        return Hold();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    StoreLeaseTicket ticket(configuration, StoreLease::writePurpose);
    auto taken = ticket.take(deadline);
    if (!taken)
        return taken.error();
    // Neither error nor lease means the deadline passed; the ticket's destructor then leaves the
    // line.
    if (!taken->has_value())
        return posixError(EBUSY);
    heldStores().insert(configuration.url);
    return Hold(configuration.url, std::move(**taken));
}

Hold adopt(const ModelConfiguration& configuration, StoreLease lease)
{
    if (configuration.isStoredInMemoryOnly || heldStores().contains(configuration.url))
        return Hold();
    heldStores().insert(configuration.url);
    return Hold(configuration.url, std::move(lease));
}

} // namespace detail

detail::Hold adopt(const ModelConfiguration& configuration, StoreLease lease)
{
    // The empty hold does not keep the lease passed in, which ends with the parameter.
    if (configuration.isStoredInMemoryOnly || heldStores().contains(configuration.url))
        return detail::Hold();
    heldStores().insert(configuration.url);
    return detail::Hold(configuration.url, std::move(lease));
}

bool isHeld(const ModelConfiguration& configuration)
{
    return heldStores().contains(configuration.url);
}

} // namespace pinora::StoreWrite
