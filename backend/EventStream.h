#pragma once

#include "BackendError.h"
#include "HttpStream.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace pinora {

// The lines of the backend's server-sent event stream, in the order read. Destroying
// the stream stops reading and drops the connection.
class EventStream {
public:
    explicit EventStream(std::unique_ptr<http::Stream> stream) : m_stream(std::move(stream)) {}

    // The next non-empty line as UTF-8 text; nothing when the body has ended; an
    // error when reading failed (a dropped connection, a time-out, cancellation, or
    // a line longer than the stream's cap).
    QCoro::Task<BackendResult<std::optional<QString>>> next();

private:
    std::unique_ptr<http::Stream> m_stream;
};

} // namespace pinora
