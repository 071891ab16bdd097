/*
 * Turns an Error into a short code, alone or followed by its message on one line.
 */
#include "LogFormat.h"

namespace pinora::LogFormat {

QString errorCode(const Error& error)
{
    return error.domain + u':' + QString::number(error.code);
}

QString errorText(const Error& error)
{
    // Line breaks and whitespace runs become single spaces.
    const QString message = error.message.simplified();
    if (message.isEmpty())
        return errorCode(error);
    return errorCode(error) + QStringLiteral(": ") + message;
}

} // namespace pinora::LogFormat
