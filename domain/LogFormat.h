#pragma once

#include "Error.h"

#include <QString>

namespace pinora::LogFormat {

// "<domain>:<code>", the form errors take in log lines ("posix:16" for a busy lease).
QString errorCode(const Error& error);

} // namespace pinora::LogFormat
