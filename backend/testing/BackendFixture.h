#pragma once

#include "APIClient.h"
#include "BackendTestSupport.h"
#include "FakeBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace pinora::testing {

// A started fake backend, a token source and a client pointed at them.
class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(backend.start()); }

    APIClient client(APIClient::RequestPolicy policy = {60, true}) const
    {
        return APIClient(auth, backend.baseURL(), deviceID, session, policy);
    }

    FakeBackend backend;
    std::shared_ptr<FakeAuth> auth = std::make_shared<FakeAuth>();
    std::shared_ptr<http::Session> session = std::make_shared<http::Session>();
    QString deviceID = QStringLiteral("ios-3F2504E0-4F89-11D3-9A0C-0305E82C3301");
};

} // namespace pinora::testing
