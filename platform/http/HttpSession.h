#pragma once

#include "CancellationToken.h"
#include "HttpTypes.h"
#include "Result.h"

#include <QCoroTask>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace pinora::http {

class Stream;

// One connection pool for a group of requests, without a URL cache. Lives on the
// GUI thread; every call must be made there and the session must outlive it.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends the request and collects the whole answer. Any HTTP answer is a value,
    // whatever its status; only loading failures are errors.
    QCoro::Task<Result<Response>> send(Request request, CancellationToken cancel = {});

    // Sends the request and returns as soon as the head of the answer is in; the
    // body is then read from the stream.
    QCoro::Task<Result<std::unique_ptr<Stream>>> open(Request request,
                                                      CancellationToken cancel = {});

    QNetworkAccessManager* manager() const { return m_manager.get(); }

private:
    QNetworkReply* start(const Request& request);
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace pinora::http
