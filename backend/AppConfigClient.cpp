/*
 * Fetches the app configuration in one request; loading, status and decoding are checked in that
 * order, and the first failure is the result.
 */
#include "AppConfigClient.h"

#include "APIClient.h"
#include "WireCoding.h"

namespace pinora {

AppConfigClient::AppConfigClient(QUrl baseURL, std::shared_ptr<http::Session> session)
    : m_session(std::move(session)), m_baseURL(std::move(baseURL))
{
}

QCoro::Task<BackendResult<AppConfigDTO>> AppConfigClient::fetch(CancellationToken cancel) const
{
    // The local copy keeps the session alive while the request is suspended, even if this client
    // is destroyed meanwhile.
    const auto session = m_session;
    http::Request request;
    request.url = APIClient::appendingPath(m_baseURL, QStringLiteral("/v1/app-config"));
    // A cached answer could hide that maintenance has begun or ended.
    request.reloadIgnoringCache = true;
    request.redirects = http::Redirects::noDowngrade;
    auto call = session->send(std::move(request), cancel);
    auto response = co_await std::move(call);
    if (!response)
        co_return BackendError(response.error());
    if (auto check = APIClient::validate(*response); !check)
        co_return BackendError(check.error());
    auto config = decodeWire<AppConfigDTO>(response->body);
    if (!config)
        co_return BackendError(config.error());
    co_return std::move(config).value();
}

} // namespace pinora
