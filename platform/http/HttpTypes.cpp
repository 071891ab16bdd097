/*
 * Finds response headers and builds or recognises errors of the network domain.
 */
#include "HttpTypes.h"

namespace pinora::http {

QByteArray Response::header(const QByteArray& name) const
{
    // A repeated header gives its first value, an absent one an empty array.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace errors {

Error make(qint64 code, const QString& message)
{
    return Error{domain, code, message};
}

bool isCancellation(const Error& error)
{
    return error.domain == domain && error.code == cancelled;
}

} // namespace errors
} // namespace pinora::http
