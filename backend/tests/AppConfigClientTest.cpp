/*
 * Fetches the app configuration from the fixture's fake backend and checks the request sent, the
 * values read and the kind of error each bad answer becomes. Both tests go through one helper,
 * which builds a new client for every fetch. The backend has to be given its values or its fault
 * before that helper is called.
 */
#include "AppConfigClient.h"
#include "BackendFixture.h"
#include "TestSupport.h"

using namespace pinora;
using namespace pinora::testing;

namespace {

class AppConfig : public BackendFixture {
protected:
    BackendResult<AppConfigDTO> fetch()
    {
        auto result = run(AppConfigClient(backend.baseURL(), session).fetch());
        EXPECT_TRUE(result);
        // If the fetch itself never ended, the failure is already recorded and a default error
        // lets the test go on.
        return result ? *result : BackendResult<AppConfigDTO>(BackendError());
    }
};

} // namespace

TEST_F(AppConfig, FetchesWithoutCredentialsAndReadsTheConfiguration)
{
    const QDateTime end(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);
    backend.setMaintenance(true, end);
    backend.setMinSupportBuild(AppConfigDTO::platformKey, 120);
    auto config = fetch();
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->maintenance.enabled);
    EXPECT_EQ(config->maintenance.estimatedEndAt, end);
    // The value was set through platformKey and is read back through the literal, so a changed
    // constant would make this lookup miss.
    EXPECT_EQ(config->minSupportBuild.value(QStringLiteral("ios")), 120);

    const RecordedRequest& request = backend.requests().first();
    EXPECT_EQ(request.target, QByteArray("/v1/app-config"));
    for (const QByteArray name : {"Authorization", "X-Device-Id", "Content-Type"})
        EXPECT_FALSE(request.hasHeader(name)) << name.constData();
}

TEST_F(AppConfig, FailuresKeepTheirKinds)
{
    struct Case {
        int status;
        QByteArray body;
        QString apiCode; // empty: a decoding error
    };
    // An error status takes the envelope's code if the body has one, and otherwise "http_" and the
    // status, so 500 with HTML gives http_500. A 200 whose body lacks the expected fields or is no
    // JSON is a decoding error.
    const Case cases[] = {
        {503,
         errorEnvelope(QStringLiteral("maintenance_mode"), QStringLiteral("2025-05-01T12:00:00Z")),
         QStringLiteral("maintenance_mode")},
        {500, "<html>oops</html>", QStringLiteral("http_500")},
        {401, "<html>no</html>", QStringLiteral("http_401")},
        {200, R"({"maintenance":{},"minSupportBuild":{}})", QString()},
        {200, "<html>portal</html>", QString()},
    };
    for (const auto& c : cases) {
        backend.clearRequests();
        backend.injectFault(
            Fault::answer("GET", QStringLiteral("/v1/app-config"), c.status, c.body));
        auto config = fetch();
        ASSERT_FALSE(config) << c.status;
        if (c.apiCode.isEmpty()) {
            EXPECT_TRUE(config.error().decoding()) << c.body.toStdString();
        } else {
            ASSERT_TRUE(config.error().api());
            EXPECT_EQ(config.error().api()->code, c.apiCode);
            EXPECT_EQ(config.error().api()->httpStatus, c.status);
        }
        // One request for each case, the 401 and the 503 included: a failed fetch is not repeated.
        EXPECT_EQ(backend.requests().size(), 1);
    }
}
