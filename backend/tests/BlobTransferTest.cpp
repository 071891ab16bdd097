/*
 * Drives the client's blob calls against the fake backend: asking for an upload ticket, sending
 * the bytes, getting a download address and reading the bytes back. The other tests cover refusals
 * made before anything is sent, such as bad addresses, methods or ticket headers, and failures
 * that come with the answer. Most tests look at the backend's list of recorded requests, either
 * for what arrived or to show that nothing did, so the helpers clear that list before the request
 * of interest.
 */
#include "BackendFixture.h"
#include "BlobURL.h"
#include "TestSupport.h"

#include <QCryptographicHash>

using namespace pinora;
using namespace pinora::testing;

namespace {

class BlobTransfer : public BackendFixture {
protected:
    // Announces the bytes by SHA-256 and size without sending them. The answer has two layers, the
    // outer one from the runner and the inner one from the client, and both must hold before it is
    // unwrapped.
    BlobCreateResponseDTO create(const QByteArray& bytes)
    {
        const QString sha = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        auto answer = run(client().createBlob(sha, bytes.size()));
        EXPECT_TRUE(answer && *answer);
        return (answer && *answer) ? **answer : BlobCreateResponseDTO{};
    }

    // Sends `bytes` with the ticket the backend gives for them; the request as it arrived.
    std::optional<RecordedRequest> uploadWithTicket(const QByteArray& bytes)
    {
        const BlobCreateResponseDTO ticket = create(bytes);
        // The bytes must be new to the backend, or there is nothing to upload and no ticket to
        // use.
        EXPECT_FALSE(ticket.alreadyUploaded);
        if (!ticket.upload)
            return std::nullopt;
        // Drops the ticket request, so that the first one recorded from here on is the upload
        // itself.
        backend.clearRequests();
        auto uploaded =
            run(client().uploadBytes(bytes, ticket.upload->url, ticket.upload->method,
                                     ticket.upload->headers.value_or(QMap<QString, QString>())));
        EXPECT_TRUE(uploaded && *uploaded);
        EXPECT_EQ(backend.blobBytes(ticket.blobId), bytes);
        if (backend.requests().isEmpty())
            return std::nullopt;
        return backend.requests().first();
    }
};

} // namespace

TEST_F(BlobTransfer, UploadSendsExactlyTheTicketsHeadersAndRoundTrips)
{
    const QByteArray bytes(70'000, 'z');
    backend.setUploadTicket("PUT", {{QStringLiteral("x-amz-meta-kind"), QStringLiteral("orig")}});
    const auto request = uploadWithTicket(bytes);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("x-amz-meta-kind"), QByteArray("orig"));
    // The upload goes to the address in the ticket, so the headers that identify the user or the
    // device to the API must not travel with it.
    for (const QByteArray name : {"Authorization", "X-Device-Id", "Content-Type"})
        EXPECT_FALSE(request->hasHeader(name)) << name.constData();
    EXPECT_EQ(request->body, bytes);

    // Asking again with the same bytes gives the identifier of the blob that was just uploaded.
    const QString blobID = create(bytes).blobId;
    auto url = run(client().blobDownloadURL(blobID));
    ASSERT_TRUE(url && *url);
    backend.clearRequests();
    auto downloaded = run(client().downloadBytes(**url));
    ASSERT_TRUE(downloaded && *downloaded);
    EXPECT_EQ(**downloaded, bytes);
    EXPECT_FALSE(backend.requests().first().hasHeader("Authorization"));

    EXPECT_TRUE(create(bytes).alreadyUploaded);
}

TEST_F(BlobTransfer, AddressesAndMethodsOutsideTheAllowedSetAreBadBlobURLs)
{
    const QString loopback = backend.baseURL().toString() + QStringLiteral("/upload/x");
    struct Case {
        QString url;
        QString method;
    };
    // The first five addresses are unusable whatever the method. The last two use a good loopback
    // address, so there the method alone causes the refusal.
    const Case cases[] = {
        {QString(), QStringLiteral("PUT")},
        {QStringLiteral("not a url at all"), QStringLiteral("PUT")},
        {QStringLiteral("http://example.com/upload"), QStringLiteral("PUT")},
        {QStringLiteral("ftp://127.0.0.1/upload"), QStringLiteral("PUT")},
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("GET")},
        {loopback, QStringLiteral("DELETE")},
        {loopback, QStringLiteral("PATCH")},
    };
    for (const auto& c : cases) {
        auto result = run(client().uploadBytes("x", c.url, c.method, {}));
        ASSERT_TRUE(result);
        ASSERT_FALSE(*result);
        ASSERT_TRUE(result->error().api());
        EXPECT_EQ(result->error().api()->code, QStringLiteral("bad_blob_url"))
            << c.url.toStdString();
        // No answer was received, so there is no HTTP status to report and -1 takes its place.
        EXPECT_EQ(result->error().api()->httpStatus, -1);
    }
    for (const QString& url : {QString(), QStringLiteral("http://example.com/x"),
                               QStringLiteral("file:///etc/passwd")}) {
        auto result = run(client().downloadBytes(url));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error().apiCode(), QStringLiteral("bad_blob_url")) << url.toStdString();
    }
    // Checked after both loops: each refusal happened before a connection carried anything to the
    // backend.
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(BlobTransfer, LoopbackHttpIsRefusedUnlessTheTestSwitchIsOn)
{
    const QString upload = backend.baseURL().toString() + QStringLiteral("/upload/x");
    const QString download = backend.baseURL().toString() + QStringLiteral("/download/x");
    BlobURL::setLoopbackHTTPAllowed(false);
    auto uploaded = run(client().uploadBytes("x", upload, QStringLiteral("PUT"), {}));
    auto downloaded = run(client().downloadBytes(download));
    // Switched back before the first assertion, because a failing ASSERT leaves the test at once
    // and the switch would stay off.
    BlobURL::setLoopbackHTTPAllowed(true);
    ASSERT_TRUE(uploaded && downloaded);
    EXPECT_EQ(uploaded->error().apiCode(), QStringLiteral("bad_blob_url"));
    EXPECT_EQ(downloaded->error().apiCode(), QStringLiteral("bad_blob_url"));
    EXPECT_TRUE(backend.requests().isEmpty());
    // The switch is on again here, yet passing false still refuses the address, so the argument
    // decides and not the switch.
    EXPECT_TRUE(BlobURL::checked(upload, false) == std::nullopt);
    EXPECT_TRUE(BlobURL::checked(upload, true));
}

TEST_F(BlobTransfer, FailedTransfersCarryTheStatusNeverTheEnvelopeCode)
{
    const QString base = backend.baseURL().toString();
    // The envelope in this answer says "forbidden"; the error must carry blob_download_failed in
    // its place and keep only the 403.
    backend.injectFault(Fault::answer("GET", QStringLiteral("/download/"), 403,
                                      errorEnvelope(QStringLiteral("forbidden"))));
    auto download = run(client().downloadBytes(base + QStringLiteral("/download/b1")));
    ASSERT_TRUE(download);
    ASSERT_TRUE(download->error().api());
    EXPECT_EQ(download->error().api()->code, QStringLiteral("blob_download_failed"));
    EXPECT_EQ(download->error().api()->httpStatus, 403);

    // The injected fault covers GET only, so this 403 is the backend's own answer to an upload
    // address it does not accept.
    auto upload = run(client().uploadBytes("x", base + QStringLiteral("/upload/nope?signature=0"),
                                           QStringLiteral("PUT"), {}));
    ASSERT_TRUE(upload);
    ASSERT_TRUE(upload->error().api());
    EXPECT_EQ(upload->error().api()->code, QStringLiteral("blob_upload_failed"));
    EXPECT_EQ(upload->error().api()->httpStatus, 403);
}

TEST_F(BlobTransfer, ADownloadLargerThanTheBlobLimitIsRefused)
{
    // One byte over the limit is enough, even with status 200.
    backend.injectFault(Fault::answer("GET", QStringLiteral("/download/"), 200,
                                      QByteArray(http::maxBlobBodyBytes + 1, 'x'),
                                      "application/octet-stream"));
    auto result = run(client().downloadBytes(backend.baseURL().toString() + "/download/b"));
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    // The refusal comes from reading the body and not from the backend's answer, so it is no API
    // error.
    ASSERT_TRUE(result->error().other());
    EXPECT_EQ(result->error().other()->code, http::errors::bodyTooLarge);
}

TEST_F(BlobTransfer, TicketHeadersThatCouldSplitTheRequestAreRefusedUnsent)
{
    using Fields = QMap<QString, QString>;
    // The first four values hold CR LF, a lone LF, a lone CR and a NUL; the other cases have names
    // with a line break, a space, a colon or nothing at all. Written out as it stands,
    // "orig\r\nX-Injected: 1" would end its own line and start a second header.
    const Fields cases[] = {
        {{QStringLiteral("x-amz-meta-kind"), QStringLiteral("orig\r\nX-Injected: 1")}},
        {{QStringLiteral("x-amz-meta-kind"), QStringLiteral("orig\nX-Injected: 1")}},
        {{QStringLiteral("x-amz-meta-kind"), QStringLiteral("orig\r")}},
        {{QStringLiteral("x-amz-meta-kind"), QString(QChar(0))}},
        {{QStringLiteral("X-Injected: 1\r\nx-amz-meta-kind"), QStringLiteral("orig")}},
        {{QStringLiteral("x amz"), QStringLiteral("orig")}},
        {{QStringLiteral("x-amz:kind"), QStringLiteral("orig")}},
        {{QString(), QStringLiteral("orig")}},
    };
    // Address and method are both acceptable, so only the header fields can lead to the refusals
    // below.
    const QString url = backend.baseURL().toString() + QStringLiteral("/upload/b1?signature=0");
    for (const Fields& fields : cases) {
        auto result = run(client().uploadBytes("x", url, QStringLiteral("PUT"), fields));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->error().apiCode(), QStringLiteral("bad_blob_url"))
            << fields.firstKey().toStdString();
    }
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(BlobTransfer, TicketCannotSetTheRequestsOwnHeaders)
{
    const QByteArray bytes(100, 'q');
    // The first three names belong to the request itself and are dropped, whatever their case,
    // without failing the upload. The last one passes, and its tab shows that not every control
    // character is refused in a value.
    backend.setUploadTicket("PUT", {{QStringLiteral("Host"), QStringLiteral("elsewhere.example")},
                                    {QStringLiteral("content-length"), QStringLiteral("1")},
                                    {QStringLiteral("Authorization"), QStringLiteral("Bearer x")},
                                    {QStringLiteral("x-amz-meta-kind"), QStringLiteral("a\tb")}});
    const auto request = uploadWithTicket(bytes);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("Host"), backend.baseURL().authority().toUtf8());
    // The length counts the real 100 bytes. With the ticket's value of 1, the body would have
    // ended after its first byte.
    EXPECT_EQ(request->header("Content-Length"), QByteArray("100"));
    EXPECT_FALSE(request->hasHeader("Authorization"));
    EXPECT_EQ(request->header("x-amz-meta-kind"), QByteArray("a\tb"));
}

TEST_F(BlobTransfer, ADownloadWhoseBodyFailedInTransportFails)
{
    const QByteArray blob(50'000, 'b');
    const QString download = QStringLiteral("/download/");
    struct Case {
        const char* name;
        Fault fault;
    };
    // Three cases lose part or all of the 50,000 bytes after a head that was received. The other
    // two label the body with an encoding: one holds no valid gzip data, and one uses deflate
    // although the request did not ask for it.
    const Case cases[] = {
        {"cut short", Fault::cutBody("GET", download, blob, 20'000)},
        {"cut before any byte", Fault::cutBody("GET", download, blob, 0)},
        {"cut short after the head", Fault::cutBody("GET", download, blob, 20'000, 100)},
        {"corrupt gzip", Fault::encodedBody("GET", download, "gzip", "not a gzip stream")},
        {"deflate not asked for", Fault::encodedBody("GET", download, "deflate", deflated(blob))},
    };
    for (const auto& c : cases) {
        backend.clearRequests();
        backend.injectFault(c.fault);
        auto result = run(client().downloadBytes(backend.baseURL().toString() + "/download/b"));
        ASSERT_TRUE(result) << c.name;
        // A shortened or undecoded body must not pass for the blob; if one does, the message gives
        // its size.
        EXPECT_FALSE(*result) << c.name << ": " << (*result ? (*result)->size() : -1) << " bytes";
        ASSERT_EQ(backend.requests().size(), 1) << c.name;
        // Asking for "identity" means the bytes should come as stored, with no encoding to undo.
        EXPECT_EQ(backend.requests().first().header("Accept-Encoding"), QByteArray("identity"))
            << c.name;
    }
}
