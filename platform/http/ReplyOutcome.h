#pragma once

#include "HttpTypes.h"

#include <optional>

class QNetworkReply;

namespace pinora::http {

// How a finished reply ended: nothing when it brought an answer (of any status),
// otherwise the loading failure. `cancelledByUs` and `tooLarge` are our own aborts.
// `receivedBytes`, when given, is the body as read: an answer whose body failed in
// transport or came short of its Content-Length is a failure whatever its status.
std::optional<Error> loadingFailure(QNetworkReply* reply, bool cancelledByUs, bool tooLarge,
                                    std::optional<qint64> receivedBytes = std::nullopt);

// A body in an encoding the request did not ask for; checked once the head is in.
std::optional<Error> encodingFailure(QNetworkReply* reply, bool identityEncoding);

HeaderList headersOf(QNetworkReply* reply);
std::optional<int> statusOf(QNetworkReply* reply);

} // namespace pinora::http
