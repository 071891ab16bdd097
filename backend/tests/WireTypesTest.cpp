/*
 * Checks how the wire types turn into JSON and back. An upsert is encoded and parsed again with
 * Qt's own JSON reader, so its keys and values are compared independently of decodeWire. In the
 * other direction, literal bodies go through decodeWire, first for success or failure alone and
 * then for the values that optional fields end up with. The remaining tests cover the strict
 * Base64 step between RepresentationDTO and ClipRepresentation, and how APIError picks its code
 * from a status and a body.
 */
#include "APIError.h"
#include "AppConfigDTO.h"
#include "ClipDTO.h"
#include "ErrorEnvelopeDTO.h"
#include "SyncResponseDTO.h"
#include "TestSupport.h"
#include "WireCoding.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Returns a pointer into one static string, so the next call overwrites the body: decode or copy
// it before calling again. `extra` goes in just before the closing brace and must be empty or
// start with a comma. The two dates differ in form, one without and one with milliseconds, so a
// minimal clip decodes only if both are accepted.
const char* clipBody(const char* extra)
{
    static std::string body;
    body = std::string(R"({"id":"c1","folderId":"f1","createdAt":"2025-01-01T00:00:00Z",)"
                       R"("updatedAt":"2025-01-01T00:00:00.000Z","primaryType":"text",)"
                       R"("sortKey":"a0","canonicalMime":"text/plain")") +
           extra + "}";
    return body.c_str();
}

} // namespace

TEST(WireTypes, ClipUpsertLeavesOutAbsentFieldsAndKeepsEmptyOnes)
{
    ClipUpsertDTO clip;
    clip.folderId = QStringLiteral("f1");
    clip.createdAt = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    clip.updatedAt = clip.createdAt;
    clip.deviceId = QStringLiteral("ios-X");
    clip.primaryType = QStringLiteral("text");
    const QJsonObject written = QJsonDocument::fromJson(clip.encode()).object();
    // An exact count also catches an unset field that gets written under a key not named below.
    EXPECT_EQ(written.size(), 10);
    EXPECT_FALSE(written.contains("contentInline"));
    EXPECT_FALSE(written.contains("blobId"));
    // A missing key reads as undefined, which does not equal an empty string, so this tells an
    // empty title from one left out or null.
    EXPECT_EQ(written.value("title"), QJsonValue(QString()));
    EXPECT_EQ(written.value("canonicalUti"), QJsonValue(QString()));
    EXPECT_TRUE(written.value("representations").isArray());
    // Milliseconds are written even when they are zero.
    EXPECT_EQ(written.value("createdAt").toString(), QStringLiteral("2025-01-01T00:00:00.000Z"));
    // Searches the raw bytes, which finds a null at any depth; it relies on no value above
    // containing that word.
    EXPECT_FALSE(clip.encode().contains("null"));

    clip.contentInline = QByteArray("hi");
    clip.representations.append(RepresentationDTO(ClipRepresentation{
        QStringLiteral("text/plain"), QStringLiteral("public.utf8-plain-text"), "hi", true}));
    const QJsonObject full = QJsonDocument::fromJson(clip.encode()).object();
    // The bytes of "hi", 0x68 0x69, split into the six-bit groups 26, 6 and 36, giving a, G, k and
    // one padding sign.
    EXPECT_EQ(full.value("contentInline").toString(), QStringLiteral("aGk="));
    const QJsonObject representation = full.value("representations").toArray().at(0).toObject();
    EXPECT_EQ(representation.value("data").toString(), QStringLiteral("aGk="));
    EXPECT_EQ(representation.value("platformOnly"), QJsonValue(true));
}

TEST(WireTypes, ReadTypesDecodeOrFail)
{
    // The decoding is deferred in a function because clipBody has a single buffer: bodies built
    // while the table is filled would all end up as the last one.
    struct Case {
        const char* name;
        std::function<bool()> decodes;
        bool expected;
    };
    const auto clip = [](const char* body) { return bool(decodeWire<ClipDTO>(body)); };
    const auto page = [](const char* body) { return bool(decodeWire<SyncResponseDTO>(body)); };
    const auto config = [](const char* body) { return bool(decodeWire<AppConfigDTO>(body)); };
    const auto envelope = [](const char* body) { return bool(decodeWire<ErrorEnvelopeDTO>(body)); };
    const Case cases[] = {
        {"minimal clip", [&] { return clip(clipBody("")); }, true},
        {"null title, no uti, no representations",
         [&] { return clip(clipBody(R"(,"title":null)")); }, true},
        {"null sortKey",
         [&] {
             // Written out in full, since clipBody already supplies a sortKey and adding another
             // would make a duplicate key. Unlike title, this field may not be null.
             return clip(
                 R"({"id":"c1","folderId":"f1","createdAt":"2025-01-01T00:00:00Z","updatedAt":"2025-01-01T00:00:00Z","primaryType":"text","sortKey":null,"canonicalMime":"text/plain"})");
         },
         false},
        {"unknown keys", [&] { return clip(clipBody(R"(,"shiny":{"x":[1,2]})")); }, true},
        {"bad date", [&] { return clip(clipBody(R"(,"deletedAt":"yesterday")")); }, false},
        {"bad inline Base64", [&] { return clip(clipBody(R"(,"contentInline":"aGk")")); }, false},
        {"byteSize as string", [&] { return clip(clipBody(R"(,"byteSize":"5")")); }, false},
        {"bad representation",
         [&] { return clip(clipBody(R"(,"representations":[{"mime":"a","uti":"b","data":""}])")); },
         false},
        {"empty page",
         [&] { return page(R"({"folders":[],"clips":[],"nextCursor":0,"hasMore":false})"); }, true},
        {"page without hasMore",
         [&] { return page(R"({"folders":[],"clips":[],"nextCursor":0})"); }, false},
        {"page with string cursor",
         [&] { return page(R"({"folders":[],"clips":[],"nextCursor":"5","hasMore":false})"); },
         false},
        // The bad record is left out of the page, not the page with it.
        {"page with one bad clip",
         [&] {
             // The join copies clipBody's text, and the temporary string lives until the whole
             // declaration is done, so the pointer holds throughout the call.
             const auto read = decodeWire<SyncResponseDTO>(
                 (std::string(R"({"folders":[],"nextCursor":1,"hasMore":false,"clips":[)") +
                  clipBody("") + "," + R"({"id":"c2"}]})")
                     .c_str());
             // `read` is tested first, so a failed decode gives false instead of being
             // dereferenced. The skipped entry must still carry the id of the bad record along
             // with its decode error.
             return read && read->clips.size() == 1 && read->skipped.size() == 1 &&
                    read->skipped.first().id == QStringLiteral("c2") &&
                    read->skipped.first().error.domain == json::DecodeError::domain;
         },
         true},
        {"page with clips not a list",
         [&] { return page(R"({"folders":[],"clips":{},"nextCursor":0,"hasMore":false})"); },
         false},
        {"config without enabled",
         [&] { return config(R"({"maintenance":{},"minSupportBuild":{}})"); }, false},
        {"config without minSupportBuild",
         [&] { return config(R"({"maintenance":{"enabled":false}})"); }, false},
        {"config with non-date end",
         [&] {
             return config(
                 R"({"maintenance":{"enabled":true,"estimatedEndAt":"soon"},"minSupportBuild":{}})");
         },
         true},
        {"config with numeric end",
         [&] {
             // An end of the wrong JSON type is tolerated just like unreadable text, whereas a bad
             // deletedAt fails its clip.
             return config(
                 R"({"maintenance":{"enabled":true,"estimatedEndAt":5},"minSupportBuild":{"ios":3}})");
         },
         true},
        {"envelope with string details",
         [&] { return envelope(R"({"error":{"code":"x","details":"later"}})"); }, true},
        {"envelope without code", [&] { return envelope(R"({"error":{"message":"x"}})"); }, false},
        {"envelope with numeric code", [&] { return envelope(R"({"error":{"code":5}})"); }, false},
        {"html page", [&] { return envelope("<html><body>Bad gateway</body></html>"); }, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.decodes(), c.expected) << c.name;
}

TEST(WireTypes, OptionalFieldsReadAsAbsent)
{
    auto clip = decodeWire<ClipDTO>(clipBody(R"(,"title":null)"));
    // Stops the test here on failure, because the lines below dereference the result.
    ASSERT_TRUE(clip);
    // Title is null in the body while the next two keys are missing; both forms must read as
    // absent.
    EXPECT_FALSE(clip->title);
    EXPECT_FALSE(clip->canonicalUti);
    EXPECT_FALSE(clip->representations);

    auto config = decodeWire<AppConfigDTO>(
        R"({"maintenance":{"enabled":true,"estimatedEndAt":"soon"},"minSupportBuild":{"ios":42},"passwordLoginMinBuildIos":7})");
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->maintenance.enabled);
    EXPECT_FALSE(config->maintenance.estimatedEndAt);
    // The body's one entry is under "ios", so the lookup finds 42 only if platformKey is that same
    // key.
    EXPECT_EQ(config->minSupportBuild.value(AppConfigDTO::platformKey), 42);
    EXPECT_EQ(config->passwordLoginMinBuildIos, 7);
}

TEST(WireTypes, RepresentationConvertsOnlyStrictBase64)
{
    // The rejected rows are a trailing newline, an inner space, missing padding (three characters,
    // not a multiple of four) and a dash, which belongs to the URL-safe alphabet. Empty text is
    // valid and stands for no bytes.
    const std::pair<const char*, bool> cases[] = {
        {"aGk=", true},   {"", true},     {"aGk=\n", false},
        {"aG k=", false}, {"aGk", false}, {"a-k=", false},
    };
    for (const auto& [data, converts] : cases) {
        RepresentationDTO dto;
        dto.mime = QStringLiteral("text/plain");
        dto.data = QString::fromLatin1(data);
        EXPECT_EQ(dto.clipRepresentation().has_value(), converts) << data;
    }
    // The length is explicit because the data contains a zero byte: without it, QByteArray would
    // stop after the first four of the six bytes.
    const ClipRepresentation original{QStringLiteral("image/png"), QStringLiteral("public.png"),
                                      QByteArray("\x89PNG\0\xff", 6), false};
    EXPECT_EQ(RepresentationDTO(original).clipRepresentation(), original);
}

TEST(APIErrorTest, EnvelopeCodeWinsOverTheStatusCode)
{
    struct Case {
        qint64 status;
        QByteArray body;
        QString code;
        bool hasEnd;
    };
    // The bodies without a readable envelope, HTML and empty, keep the code made from the status.
    // In the 409 row, details of the wrong type must not cost the envelope its code.
    const Case cases[] = {
        {404, "<html>not here</html>", QStringLiteral("http_404"), false},
        {503,
         R"({"error":{"code":"maintenance_mode","details":{"estimatedEndAt":"2025-01-01T10:00:00Z"}}})",
         QStringLiteral("maintenance_mode"), true},
        {400, R"({"error":{"code":"validation_failed"}})", QStringLiteral("validation_failed"),
         false},
        {409, R"({"error":{"code":"conflict","details":"later"}})", QStringLiteral("conflict"),
         false},
        {500, "", QStringLiteral("http_500"), false},
    };
    for (const auto& c : cases) {
        // The first argument is the fallback code, so 404 passes "http_404", which a code in the
        // envelope replaces.
        const APIError error =
            APIError::fromAnswer(QStringLiteral("http_%1").arg(c.status), c.status, c.body);
        EXPECT_EQ(error.code, c.code) << c.body.toStdString();
        EXPECT_EQ(error.httpStatus, c.status);
        EXPECT_EQ(error.estimatedEndAt.has_value(), c.hasEnd) << c.body.toStdString();
    }
    EXPECT_EQ((APIError{QStringLiteral("http_404"), 404, {}}).errorDescription(),
              QStringLiteral("request failed [404] http_404"));
    // A negative status is printed as it is, not hidden.
    EXPECT_EQ((APIError{QStringLiteral("no_response"), -1, {}}).errorDescription(),
              QStringLiteral("request failed [-1] no_response"));
}
