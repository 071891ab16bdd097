/*
 * Passes the HTTP stream's lines on as text, keeping an error, the end of the body and a line
 * apart.
 */
#include "EventStream.h"

namespace pinora {

QCoro::Task<BackendResult<std::optional<QString>>> EventStream::next()
{
    auto call = m_stream->nextLine();
    auto line = co_await std::move(call);
    if (!line)
        co_return BackendError(line.error());
    if (!line->has_value())
        co_return std::optional<QString>();
    co_return std::optional<QString>(QString::fromUtf8(**line));
}

} // namespace pinora
