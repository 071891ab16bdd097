#pragma once

#include "Error.h"

#include <QString>

namespace pinora::LogFormat {

// "<domain>:<code>" ("posix:16" for a busy lease): what identifies an error, and all that
// telemetry records of one.
QString errorCode(const Error& error);

// The code followed by what the error says for people ("sqlite:14: unable to open
// /home/ada/.local/share/Pinora/Library.store: Is a directory"): the form errors take in
// log lines, so that two failures with one code can be told apart there.
QString errorText(const Error& error);

} // namespace pinora::LogFormat
