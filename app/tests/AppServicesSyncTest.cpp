#include "AppServices.h"

#include "AppConfigClient.h"
#include "AppConfigStore.h"
#include "AppGroup.h"
#include "AppleWebSignInService.h"
#include "AuthStore.h"
#include "AwaitTask.h"
#include "BackendTestSupport.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "FakeAccount.h"
#include "FakeBackend.h"
#include "FakeIdentityServer.h"
#include "Folder.h"
#include "GoogleAccountSignInService.h"
#include "GoogleSignInFlow.h"
#include "HttpSession.h"
#include "IdentityServiceClient.h"
#include "ManualSyncClock.h"
#include "MemorySecretStore.h"
#include "ModelContext.h"
#include "SyncEngine.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

using namespace pinora;
using namespace pinora::testing;

namespace {

// The services as the program builds them with sync: a signed-in account store, the
// backend's bearer tokens and the backend's app configuration, over the fake backend. The
// configuration's 60 s poll moves with the test's clock; the engine keeps the live one.
class AppServicesSync : public ::testing::Test {
protected:
    // One backend for the whole program: the program reads where its backend is once.
    static void SetUpTestSuite()
    {
        backend = new FakeBackend;
        ASSERT_TRUE(backend->start());
        // The program's engine finds the backend where a tester's environment points it.
        qputenv("PINORA_BACKEND_URL", backend->baseURL().toString().toUtf8());
    }
    static void TearDownTestSuite() { delete std::exchange(backend, nullptr); }

    void SetUp() override
    {
        backend->clearFaults();
        // A token of this test's own: what an earlier test's services still had on the way
        // is refused and not counted.
        static int testsRun = 0;
        tokenAuth->cachedToken = QStringLiteral("token-of-test-%1").arg(++testsRun);
        backend->setValidTokens({tokenAuth->cachedToken});
        ASSERT_TRUE(account.start());
        ASSERT_TRUE(account.signIn());
        const AppConfigClient client(backend->baseURL(), std::make_shared<http::Session>());
        config = std::make_shared<AppConfigStore>(
            [this, client]() -> QCoro::Task<BackendResult<AppConfigDTO>> {
                // The configuration service can say that maintenance is over before the API
                // does.
                ++configLoads;
                if (configSaysOver)
                    co_return AppConfigDTO{};
                auto fetch = client.fetch();
                auto result = co_await fetch;
                co_return result;
            },
            QVariant(QStringLiteral("120")), clock);
    }

    std::unique_ptr<AppServices> build()
    {
        auto opened = ClipStore::makeContainer(ClipStore::configuration(AppGroup::identifier));
        EXPECT_TRUE(opened);
        AppServices::Dependencies dependencies;
        dependencies.identityConfigured = true;
        dependencies.authStore = &account.store;
        dependencies.tokenAuth = tokenAuth;
        dependencies.appConfig = config;
        return std::make_unique<AppServices>(*opened, dependencies);
    }

    // The requests of this test's services, but for the app configuration.
    QList<RecordedRequest> syncRequests() const
    {
        const QByteArray authorization = "Bearer " + tokenAuth->cachedToken.toUtf8();
        QList<RecordedRequest> ours;
        for (const RecordedRequest& request : backend->requests()) {
            if (request.header("Authorization") == authorization)
                ours << request;
        }
        return ours;
    }
    int requestsTo(const QString& path) const
    {
        const auto ours = syncRequests();
        return int(std::count_if(ours.begin(), ours.end(),
                                 [&](const RecordedRequest& r) { return r.path == path; }));
    }
    std::string describe(const QList<RecordedRequest>& requests) const
    {
        QStringList lines;
        for (const RecordedRequest& request : requests)
            lines << QString::fromLatin1(request.method) + u' ' + request.path;
        return lines.join(u", ").toStdString();
    }

    static inline FakeBackend* backend = nullptr;
    FreshContainer container;
    std::shared_ptr<FakeAuth> tokenAuth = std::make_shared<FakeAuth>();
    bool configSaysOver = false;
    int configLoads = 0;
    FakeAccount account;
    std::shared_ptr<ManualSyncClock> clock = std::make_shared<ManualSyncClock>();
    std::shared_ptr<AppConfigStore> config;
};

} // namespace

// A card copied while the backend is in maintenance waits; when the app configuration says
// the maintenance is over, a round takes it to the backend by itself. The event stream is
// refused throughout, as behind a proxy that cuts long-lived connections: the end of the
// maintenance is then all that can bring sync back.
TEST_F(AppServicesSync, ACardCopiedDuringMaintenanceReachesTheBackendWhenItEnds)
{
    Fault refusedStream =
        Fault::answer("GET", QStringLiteral("/v1/sync/events"), 500, "{\"error\":\"internal\"}");
    refusedStream.times = -1;
    backend->injectFault(refusedStream);
    backend->setMaintenance(true);
    await(config->refresh());
    ASSERT_TRUE(config->isInMaintenance());

    auto services = build();
    SyncEngine* engine = services->syncEngine();
    ASSERT_NE(engine, nullptr);
    auto folder = Folder::make(QStringLiteral("Work"), 0);
    auto card = ClipCard::make(QStringLiteral("Copied"), QStringLiteral("during maintenance"),
                               ClipType::text, folder);
    services->mainContext().insert(folder);
    services->mainContext().insert(card);
    ASSERT_TRUE(services->mainContext().save());
    const QString cardID = card->id().toString(QUuid::WithoutBraces);

    // Sync is paused: a round asked for now reaches nobody.
    await(engine->syncNow(false));
    EXPECT_EQ(engine->lastErrorCode(), APIError::maintenanceCode);
    EXPECT_EQ(describe(syncRequests()), "");

    backend->setMaintenance(false);
    clock->advance(AppConfigStore::pollInterval);
    ASSERT_TRUE(waitUntil([&] { return !config->isInMaintenance(); }));
    EXPECT_TRUE(waitUntil([&] { return backend->clip(cardID).has_value(); }, 20000))
        << "no round ran after the maintenance ended; requests: " << describe(syncRequests());
    EXPECT_TRUE(waitUntil([&] { return !engine->isSyncing(); }));
}

// The app configuration says the maintenance is over while the API still answers 503. The
// event stream is not opened into that answer, which would report maintenance, fetch the
// configuration, hear it is over and open the stream again without pause: a round after
// the end's debounce asks first, and the stream opens once a round got through.
TEST_F(AppServicesSync, AnEndOfMaintenanceTheAPIStillRefusesOpensNoStreamUntilARoundGetsThrough)
{
    const QString stream = QStringLiteral("/v1/sync/events");
    const QString pull = QStringLiteral("/v1/sync");
    backend->setMaintenance(true);
    await(config->refresh());
    ASSERT_TRUE(config->isInMaintenance());
    auto services = build();
    SyncEngine* engine = services->syncEngine();
    ASSERT_NE(engine, nullptr);

    configSaysOver = true;
    clock->advance(AppConfigStore::pollInterval);
    ASSERT_TRUE(waitUntil([&] { return !config->isInMaintenance(); }));
    ASSERT_TRUE(waitUntil([&] { return requestsTo(pull) > 0 && !engine->isSyncing(); }, 20000))
        << "no round after the end; the stream was opened " << requestsTo(stream) << " times";
    EXPECT_EQ(engine->lastErrorCode(), APIError::maintenanceCode);
    EXPECT_EQ(requestsTo(stream), 0) << describe(syncRequests());
    // The first fetch, the poll that heard the end, and one for each round's 503.
    EXPECT_LE(configLoads, 2 + requestsTo(pull));

    // The API answers again: the next round gets through, and the stream opens after it.
    backend->setMaintenance(false);
    EXPECT_TRUE(waitUntil([&] { return requestsTo(stream) > 0; }, 20000))
        << describe(syncRequests());
    EXPECT_EQ(engine->lastErrorCode(), std::nullopt);

    // The stream goes with the services, and its reading ends rather than waiting on.
    services.reset();
    EXPECT_TRUE(waitUntil([&] { return backend->openEventStreams() == 0; }));
}
