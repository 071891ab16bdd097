#pragma once

#include "AppConfigDTO.h"
#include "BackendError.h"
#include "CancellationToken.h"
#include "HttpSession.h"

#include <QCoroTask>
#include <QUrl>

#include <memory>

namespace pinora {

// Fetches the app configuration: the one backend request without a token or device
// identifier, so it works before sign-in.
class AppConfigClient {
public:
    AppConfigClient(QUrl baseURL, std::shared_ptr<http::Session> session);

    QCoro::Task<BackendResult<AppConfigDTO>> fetch(CancellationToken cancel = {}) const;

private:
    std::shared_ptr<http::Session> m_session;
    QUrl m_baseURL;
};

} // namespace pinora
