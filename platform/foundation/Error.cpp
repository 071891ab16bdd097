/*
 * Makes Error values in the posix domain; the message defaults to strerror's text, looked up after
 * errno 0 becomes EIO.
 */
#include "Error.h"

#include <cerrno>
#include <cstring>

namespace pinora {

Error posixError(int errnoValue, const QString& message)
{
    const int code = errnoValue != 0 ? errnoValue : EIO;
    const QString text = message.isEmpty() ? QString::fromLocal8Bit(std::strerror(code)) : message;
    return Error{ErrorDomain::posix, code, text};
}

} // namespace pinora
