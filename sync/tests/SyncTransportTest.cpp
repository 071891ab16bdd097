/*
 * Checks that blob fetching and the client-backed transport hand results and errors to the caller
 * unchanged. The blob tests use a scripted double to separate the two steps of a fetch, asking for
 * a URL and then downloading from it. The transport tests send real calls through a client to the
 * fixture's backend, which can be switched into maintenance or given a fault to answer with. Each
 * call is a coroutine that await runs to its end on a nested event loop, so the checks read in
 * plain order.
 */
#include "SyncTransport.h"
#include "BackendConfiguration.h"
#include "BackendFixture.h"
#include "BlobURL.h"
#include "TestSupport.h"

#include <QCryptographicHash>

using namespace pinora;
using namespace pinora::testing;

namespace {

// A transport whose blob operations answer what the test says and count their calls.
class ScriptedBlobs final : public ClipAssetDownloading {
public:
    // Each result holds either a value or an error. Both start as successes, so a test overwrites
    // just the step it wants to change.
    BackendResult<QString> url = QStringLiteral("https://blobs.example/1");
    BackendResult<QByteArray> bytes = QByteArray("bytes");
    // Mutable because the download operation that records into it is const.
    mutable QStringList downloaded;

    QCoro::Task<BackendResult<QByteArray>> downloadBlob(QString urlString,
                                                        CancellationToken) const override
    {
        // Recorded before answering, so a download that fails is counted as well.
        downloaded.append(urlString);
        co_return bytes;
    }
    QCoro::Task<BackendResult<QString>> blobURL(QString, CancellationToken) const override
    {
        co_return url;
    }
};

class Transport : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        BlobURL::setLoopbackHTTPAllowed(true);
    }
    // The permission is set through a static call and not on one transport, so it is withdrawn
    // here to keep it from reaching later tests.
    void TearDown() override { BlobURL::setLoopbackHTTPAllowed(false); }

    // Returned as the interface, so the tests use only what callers of any transport can.
    std::shared_ptr<SyncTransport> transport() const
    {
        return std::make_shared<APIClientTransport>(client());
    }
};

} // namespace

TEST(FetchBlob, AFailedURLIsTheAnswerAndNothingIsDownloaded)
{
    ScriptedBlobs blobs;
    // The download is still scripted to succeed, so the empty list below proves that the fetch
    // stopped at the failed URL.
    blobs.url = BackendError(APIError{QStringLiteral("not_found"), 404, std::nullopt});
    auto answer = await(blobs.fetchBlob(QStringLiteral("b1"), {}));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().apiCode(), QStringLiteral("not_found"));
    EXPECT_TRUE(blobs.downloaded.isEmpty());
}

TEST(FetchBlob, DownloadsTheURLItWasGivenAndPassesAnEmptyBodyOrAFailureAsItCame)
{
    ScriptedBlobs blobs;
    // An empty body is a success with no bytes and must not turn into an error.
    blobs.bytes = QByteArray();
    auto empty = await(blobs.fetchBlob(QStringLiteral("b1"), {}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(blobs.downloaded, QStringList{QStringLiteral("https://blobs.example/1")});

    blobs.bytes = BackendError(APIError{QStringLiteral("blob_download_failed"), 403, std::nullopt});
    auto refused = await(blobs.fetchBlob(QStringLiteral("b1"), {}));
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().api());
    // The status is checked along with the failure itself because the fetch must not replace the
    // download's error with one of its own.
    EXPECT_EQ(refused.error().api()->httpStatus, 403);
}

TEST_F(Transport, RecordsTravelThroughTheClientAndComeBackInASyncPage)
{
    const auto sync = transport();
    const QUuid folderID = QUuid::createUuid();
    // Carries milliseconds, which the parse format must allow for.
    const QDateTime at =
        QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.123Z"), Qt::ISODateWithMs);
    auto folder = await(sync->upsertFolder(folderID, {QStringLiteral("Work"), 3, at, at}, {}));
    ASSERT_TRUE(folder) << folder.error().description().toStdString();
    EXPECT_EQ(folder->name, QStringLiteral("Work"));

    auto page = await(sync->syncPage(0, 50, {}));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->folders.size(), 1);
    // Compared as parsed identifiers, so braces or letter case in the text form make no
    // difference.
    EXPECT_EQ(QUuid(page->folders.first().id), folderID);

    auto deleted = await(sync->deleteFolder(folderID, at.addSecs(1), {}));
    EXPECT_TRUE(deleted);
    auto gone = await(sync->deleteClip(QUuid::createUuid(), at, {}));
    // Whatever the server says about an unknown card reaches the caller unchanged.
    if (!gone) {
        EXPECT_TRUE(gone.error().api());
    }
}

TEST_F(Transport, ABlobUploadedThroughTheTransportIsFetchedBackByItsID)
{
    const auto sync = transport();
    const QByteArray bytes(70'000, 'q');
    // The blob is announced by the lower-case hex digest of its content and its size before any
    // bytes are sent.
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    auto ticket = await(sync->createBlob(sha, bytes.size(), {}));
    ASSERT_TRUE(ticket);
    // The upload part is optional and is dereferenced below, so the test stops here without it.
    ASSERT_TRUE(ticket->upload);
    // URL, method and headers all come from the ticket; missing headers become an empty map.
    auto uploaded =
        await(sync->uploadBlob(bytes, ticket->upload->url, ticket->upload->method,
                               ticket->upload->headers.value_or(QMap<QString, QString>()), {}));
    ASSERT_TRUE(uploaded);
    // Only the identifier is passed, so the fetch has to find the download URL itself.
    auto fetched = await(sync->fetchBlob(ticket->blobId, {}));
    ASSERT_TRUE(fetched);
    EXPECT_EQ(*fetched, bytes);
}

TEST_F(Transport, ErrorsPassUnchangedWithTheirCodeStatusAndEstimatedEnd)
{
    const auto sync = transport();
    const QDateTime end =
        QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);
    // The same outage is checked on a page request and on the event stream, since both must report
    // the code, and the stream also the estimated end.
    backend.setMaintenance(true, end);
    auto page = await(sync->syncPage(0, 50, {}));
    ASSERT_FALSE(page);
    ASSERT_TRUE(page.error().api());
    EXPECT_EQ(page.error().api()->code, QStringLiteral("maintenance_mode"));
    EXPECT_EQ(page.error().api()->httpStatus, 503);
    auto stream = await(sync->events({}));
    ASSERT_FALSE(stream);
    ASSERT_TRUE(stream.error().api());
    EXPECT_EQ(stream.error().api()->code, QStringLiteral("maintenance_mode"));
    ASSERT_TRUE(stream.error().api()->estimatedEndAt);
    EXPECT_EQ(*stream.error().api()->estimatedEndAt, end);
    // Ended first, so that the next refusal comes from the injected fault and not from
    // maintenance.
    backend.setMaintenance(false);

    backend.injectFault(Fault::answer("GET", QStringLiteral("/v1/sync/events"), 401, "nope"));
    auto refused = await(sync->events({}));
    ASSERT_FALSE(refused);
    // The code is built from the status and does not carry the fault's text, "nope".
    EXPECT_EQ(refused.error().api()->code, QStringLiteral("sse_http_401"));
    EXPECT_EQ(refused.error().api()->httpStatus, 401);

    // Allowing loopback HTTP does not open other schemes: a file URL is refused with its own code.
    auto badURL = await(sync->downloadBlob(QStringLiteral("file:///etc/passwd"), {}));
    ASSERT_FALSE(badURL);
    EXPECT_EQ(badURL.error().apiCode(), QStringLiteral("bad_blob_url"));
}

TEST(LiveClient, UsesTheProgramsSessionAndPolicy)
{
    // The fake supplies the session; the policy and base URL must come from the program's own
    // settings.
    const APIClient client = liveAPIClient(std::make_shared<FakeAuth>());
    EXPECT_EQ(client.policy().clipTimeout, 60);
    EXPECT_TRUE(client.policy().retryUnauthorized);
    EXPECT_EQ(client.baseURL(), BackendConfiguration::baseURL());
}
