#include "LogFormat.h"

namespace pinora::LogFormat {

QString errorCode(const Error& error)
{
    return error.domain + u':' + QString::number(error.code);
}

} // namespace pinora::LogFormat
