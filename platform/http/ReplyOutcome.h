#pragma once

#include "HttpTypes.h"

#include <optional>

class QNetworkReply;

namespace pinora::http {

// How a finished reply ended: nothing when it brought an answer (of any status),
// otherwise the loading failure. `cancelledByUs` and `tooLarge` are our own aborts.
std::optional<Error> loadingFailure(QNetworkReply* reply, bool cancelledByUs, bool tooLarge);

HeaderList headersOf(QNetworkReply* reply);
std::optional<int> statusOf(QNetworkReply* reply);

} // namespace pinora::http
