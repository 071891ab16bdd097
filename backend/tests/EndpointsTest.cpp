/*
 * Runs the API client against a fake backend and checks both ends of a call: the request the
 * backend recorded, and the value or error the client made of the answer. Results come in two
 * layers: the outer one tells whether the call finished within run(), the inner one holds the
 * value or the error, so tests check the outer before reading the inner. Records reach the backend
 * through the client's own upserts, and injected faults replace or delay an answer. Where a test
 * looks at the first request, it clears those left by its setup.
 */
#include "BackendFixture.h"
#include "TestSupport.h"

#include <QJsonDocument>

using namespace pinora;
using namespace pinora::testing;

namespace {

// QUuid keeps the value and not the spelling, so the upper case is lost here. The tests compare
// with the lower-case form that toString gives.
const QUuid folderID(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
const QUuid clipID(QStringLiteral("8D0A7B3C-1111-4222-8333-944455556666"));

// A UTC time on a fixed day, so the expected wire text can be written out by hand: at(4, 5) is
// 2025-01-01T00:00:04.005Z. QTime does not carry over, so second has to stay below 60 and ms below
// 1000.
QDateTime at(int second, int ms = 0)
{
    return QDateTime(QDate(2025, 1, 1), QTime(0, 0, second, ms), Qt::UTC);
}

FolderUpsertDTO sampleFolder()
{
    return FolderUpsertDTO{QStringLiteral("Work"), 1, at(0), at(1)};
}

// The clip points at folderID, which is why tests that want it stored call pushFolder first. Its
// updatedAt has a fraction of 250 ms, so a lost millisecond part would show in the comparisons.
ClipUpsertDTO sampleClip(const QString& deviceID)
{
    ClipUpsertDTO clip;
    clip.folderId = folderID.toString(QUuid::WithoutBraces);
    clip.createdAt = at(2);
    clip.updatedAt = at(3, 250);
    clip.deviceId = deviceID;
    clip.primaryType = QStringLiteral("text");
    clip.title = QStringLiteral("Hello");
    clip.sortKey = QStringLiteral("a0");
    clip.canonicalMime = QStringLiteral("text/plain");
    clip.canonicalUti = QStringLiteral("public.utf8-plain-text");
    clip.contentInline = QByteArray("Hello, world");
    return clip;
}

class Endpoints : public BackendFixture {
protected:
    // ASSERT_TRUE leaves only this helper when it fails. The calling test is marked as failed but
    // runs on.
    void pushFolder()
    {
        auto folder = run(client().putFolder(folderID, sampleFolder()));
        ASSERT_TRUE(folder && *folder);
    }
};

} // namespace

TEST_F(Endpoints, FolderUpsertUsesTheLowerCaseIdentifierAndReadsTheAnswer)
{
    auto folder = run(client().putFolder(folderID, sampleFolder()));
    ASSERT_TRUE(folder && *folder);
    EXPECT_EQ((*folder)->id, QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    EXPECT_EQ((*folder)->updatedAt, at(1));
    const RecordedRequest& request = backend.requests().first();
    EXPECT_EQ(request.method, QByteArray("PUT"));
    EXPECT_EQ(request.target, QByteArray("/v1/folders/3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
}

TEST_F(Endpoints, DeletionsSendTheDateAsQueryAndNoBody)
{
    pushFolder();
    ASSERT_TRUE(*run(client().putClip(clipID, sampleClip(deviceID))));
    // Drops the two upserts, so that first() below is the DELETE.
    backend.clearRequests();
    auto deleted = run(client().deleteClip(clipID, at(4, 5)));
    ASSERT_TRUE(deleted && *deleted);
    const RecordedRequest& request = backend.requests().first();
    EXPECT_EQ(request.method, QByteArray("DELETE"));
    EXPECT_EQ(request.path, QStringLiteral("/v1/clips/8d0a7b3c-1111-4222-8333-944455556666"));
    // Full decoding makes the comparison hold whether or not the colons of the time were
    // percent-encoded.
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("updatedAt"), QUrl::FullyDecoded),
              QStringLiteral("2025-01-01T00:00:04.005Z"));
    EXPECT_TRUE(request.body.isEmpty());
    // The deleted clip is still there and carries a deletedAt mark; deletion does not remove the
    // record.
    EXPECT_TRUE(backend.clip(QStringLiteral("8d0a7b3c-1111-4222-8333-944455556666"))
                    ->contains(QStringLiteral("deletedAt")));

    // No folder was stored under this new identifier. The call still finishes, so the outer result
    // is set and the inner one holds the backend's error code.
    auto missing = run(client().deleteFolder(QUuid::createUuid(), at(5)));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->error().apiCode(), QStringLiteral("not_found"));
}

TEST_F(Endpoints, ClipUpsertCarriesTheCardAndItsDevice)
{
    pushFolder();
    auto clip = run(client().putClip(clipID, sampleClip(deviceID)));
    ASSERT_TRUE(clip && *clip);
    EXPECT_EQ((*clip)->contentInline, QByteArray("Hello, world"));
    EXPECT_EQ((*clip)->updatedAt, at(3, 250));
    // The folder upsert was recorded first, so the clip's request is the last one.
    const QJsonObject sent = QJsonDocument::fromJson(backend.requests().last().body).object();
    EXPECT_EQ(sent.value("deviceId").toString(), deviceID);
    EXPECT_EQ(sent.value("updatedAt").toString(), QStringLiteral("2025-01-01T00:00:03.250Z"));
}

TEST_F(Endpoints, OnlyTheDecodingVariantCaresAboutTheAnswerBody)
{
    // A successful status with a body that is not JSON. The status alone satisfies
    // putClipWithoutResponse, while putClip has to decode a clip from the body and fails.
    const Fault notJSON =
        Fault::answer("PUT", QStringLiteral("/v1/clips/"), 200, "OK", "text/plain");
    backend.injectFault(notJSON);
    auto quiet = run(client().putClipWithoutResponse(clipID, sampleClip(deviceID)));
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(*quiet);

    backend.injectFault(notJSON);
    auto decoded = run(client().putClip(clipID, sampleClip(deviceID)));
    ASSERT_TRUE(decoded);
    ASSERT_FALSE(*decoded);
    EXPECT_TRUE(decoded->error().decoding());
}

// putClipWithoutResponse does not care what the body says, so a failure here can only come from
// how the body arrived. Without this rule a clip could count as stored on the strength of a broken
// answer.
TEST_F(Endpoints, AnAnswerWhoseBodyFailedInTransportIsNoSuccess)
{
    const QString clips = QStringLiteral("/v1/clips/");
    const QByteArray body = "OK, stored. ";
    struct Case {
        const char* name;
        Fault fault;
    };
    // The second body starts with a zlib header and goes wrong after it. The bomb is small on the
    // wire but unpacks to 64 MiB, so it has to be stopped by its unpacked size.
    const Case cases[] = {
        {"corrupt gzip", Fault::encodedBody("PUT", clips, "gzip", "not a gzip stream")},
        {"corrupt deflate", Fault::encodedBody("PUT", clips, "deflate", "\x78\x9c garbage")},
        {"deflate bomb",
         Fault::encodedBody("PUT", clips, "deflate", deflated(QByteArray(64 * 1024 * 1024, ' ')))},
        {"cut short after the head", Fault::cutBody("PUT", clips, body, 4, 100)},
    };
    for (const auto& c : cases) {
        backend.injectFault(c.fault);
        auto quiet = run(client().putClipWithoutResponse(clipID, sampleClip(deviceID)));
        ASSERT_TRUE(quiet) << c.name;
        EXPECT_FALSE(*quiet) << c.name;
    }

    // A packed body that unpacks whole is an answer, even one shorter than it came.
    backend.injectFault(Fault::encodedBody("PUT", clips, "deflate", deflated("OK")));
    // "OK" is two bytes and its packed form is longer. A check for cut bodies that compared the
    // unpacked size with the announced length would wrongly fail this answer.
    auto packed = run(client().putClipWithoutResponse(clipID, sampleClip(deviceID)));
    ASSERT_TRUE(packed);
    EXPECT_TRUE(*packed);
}

TEST_F(Endpoints, SyncPagesFollowTheCursor)
{
    pushFolder();
    ASSERT_TRUE(*run(client().putClip(clipID, sampleClip(deviceID))));
    // A random identifier makes this a second record beside clipID, so the backend now holds
    // three: one folder and two clips.
    ASSERT_TRUE(*run(client().putClip(QUuid::createUuid(), sampleClip(deviceID))));
    backend.clearRequests();

    // The limit counts folders and clips together: of three records the first page takes the
    // folder and one clip, and one clip is left for the next page.
    auto first = run(client().sync(0, 2));
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(backend.requests().first().target, QByteArray("/v1/sync?since=0&limit=2"));
    EXPECT_EQ((*first)->folders.size(), 1);
    EXPECT_EQ((*first)->clips.size(), 1);
    EXPECT_TRUE((*first)->hasMore);

    auto second = run(client().sync((*first)->nextCursor, 2));
    ASSERT_TRUE(second && *second);
    EXPECT_EQ((*second)->clips.size(), 1);
    EXPECT_FALSE((*second)->hasMore);

    // Nothing lies beyond the last cursor. The empty page hands the same cursor back, so a caller
    // that stores it neither loses its place nor starts over.
    auto empty = run(client().sync((*second)->nextCursor, 2));
    ASSERT_TRUE(empty && *empty);
    EXPECT_TRUE((*empty)->clips.isEmpty());
    EXPECT_EQ((*empty)->nextCursor, (*second)->nextCursor);
}

// A card that cannot be read is left out of its page, not the page with it; a page that is
// not JSON still fails whole.
TEST_F(Endpoints, ABadCardIsLeftOutOfThePageAndABadPageFailsWhole)
{
    // The only clip has an id and nothing else, so decoding it stops at a missing key. The id
    // could still be read, and it names the entry in skipped.
    backend.injectFault(
        Fault::answer("GET", QStringLiteral("/v1/sync"), 200,
                      R"({"folders":[],"nextCursor":3,"hasMore":false,"clips":[{"id":"c1"}]})"));
    auto page = run(client().sync(0, 50));
    ASSERT_TRUE(page && *page);
    EXPECT_TRUE((*page)->clips.isEmpty());
    EXPECT_EQ((*page)->nextCursor, 3);
    ASSERT_EQ((*page)->skipped.size(), 1);
    EXPECT_EQ((*page)->skipped.first().id, QStringLiteral("c1"));
    EXPECT_EQ((*page)->skipped.first().error.code,
              qint64(json::DecodeError::Kind::keyNotFound));

    // The text breaks off inside the clips array, so no part of the page can be parsed, not even
    // the cursor that was already written.
    backend.injectFault(Fault::answer("GET", QStringLiteral("/v1/sync"), 200,
                                      R"({"folders":[],"nextCursor":3,"hasMore":false,"clips":[)"));
    auto broken = run(client().sync(0, 50));
    ASSERT_TRUE(broken);
    ASSERT_FALSE(*broken);
    ASSERT_TRUE(broken->error().decoding());
    EXPECT_EQ(broken->error().decoding()->kind, json::DecodeError::Kind::dataCorrupted);
}

TEST_F(Endpoints, BlobIdentifiersStayOneEncodedPathSegment)
{
    // Here target is the raw request line path, still encoded. Left as it is, "../../me" would
    // climb out of /v1/blobs, and "?" or "#" would end the path early. A literal "%" becomes
    // "%25", so that it is not read as the start of an escape.
    struct Case {
        QString id;
        QByteArray target;
    };
    const Case cases[] = {
        {QStringLiteral("b1"), "/v1/blobs/b1/url"},
        {QStringLiteral("../../me"), "/v1/blobs/..%2F..%2Fme/url"},
        {QStringLiteral("a?b#c"), "/v1/blobs/a%3Fb%23c/url"},
        {QStringLiteral("50%"), "/v1/blobs/50%25/url"},
    };
    for (const auto& c : cases) {
        backend.clearRequests();
        // Only the request matters here, so the answer is dropped.
        run(client().blobDownloadURL(c.id));
        ASSERT_EQ(backend.requests().size(), 1);
        EXPECT_EQ(backend.requests().first().target, c.target) << c.id.toStdString();
    }
}

TEST_F(Endpoints, PushTokenAndAccountDeletion)
{
    ASSERT_TRUE(*run(client().registerPushToken(QStringLiteral("abc"))));
    EXPECT_EQ(backend.requests().last().body, QByteArray(R"({"token":"abc"})"));
    ASSERT_TRUE(*run(client().deletePushToken()));
    // The folder is stored first so that its absence at the end shows that deleting the account
    // removed the data as well.
    pushFolder();
    ASSERT_TRUE(*run(client().deleteAccount()));
    EXPECT_EQ(backend.requests().last().target, QByteArray("/v1/me"));
    EXPECT_FALSE(backend.folder(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301")));
}

TEST_F(Endpoints, TheClipTimeoutAppliesOnlyToCardUpserts)
{
    pushFolder();
    const auto slow = [](const QByteArray& method, const QString& path) {
        return Fault::delay(method, path, 1500);
    };
    // The delay of 1500 ms is meant to outlast the clip timeout of 0.3, so both forms of the clip
    // upsert give up before the answer comes.
    const APIClient impatient = client({0.3, true});

    backend.injectFault(slow("PUT", QStringLiteral("/v1/clips/")));
    auto clip = run(impatient.putClip(clipID, sampleClip(deviceID)));
    ASSERT_TRUE(clip);
    ASSERT_FALSE(*clip);
    ASSERT_TRUE(clip->error().other());
    EXPECT_EQ(clip->error().other()->code, http::errors::timedOut);

    backend.injectFault(slow("PUT", QStringLiteral("/v1/clips/")));
    auto quiet = run(impatient.putClipWithoutResponse(clipID, sampleClip(deviceID)));
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(*quiet);

    // The same client meets the same delay, but a folder upsert is not bound by the clip timeout
    // and waits until the answer arrives.
    backend.injectFault(slow("PUT", QStringLiteral("/v1/folders/")));
    auto folder = run(impatient.putFolder(folderID, sampleFolder()));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(*folder);
}
