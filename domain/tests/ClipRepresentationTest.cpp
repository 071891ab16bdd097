/*
 * Checks how clip representations are measured, compared, stored as a JSON list and looked up by
 * type name. Values are mostly built by rep, and the round-trip tests send them through encodeList
 * and then decodeList, so the two must change in step. Decoding gives an optional: an empty list
 * is a success, while a failure gives no list at all. The tests share no state and can run in any
 * order.
 */
#include "ClipRepresentation.h"

#include "TestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Both names are read as Latin-1 up to their terminating null, while the data is moved in with its
// own length and may hold nulls.
ClipRepresentation rep(const char* mime, const char* uti, QByteArray data,
                       bool platformOnly = false)
{
    return ClipRepresentation{QLatin1String(mime), QLatin1String(uti), std::move(data),
                              platformOnly};
}

} // namespace

TEST(ClipRepresentation, Base64BytesRoundsUpToWholeQuads)
{
    // Each started group of three bytes takes four characters: 3 bytes give 4, 4 bytes give 8 and
    // 300 bytes give 400.
    const std::pair<int, qint64> cases[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 8}, {300, 400}};
    for (const auto& [count, expected] : cases) {
        EXPECT_EQ(rep("a", "b", QByteArray(count, 'x')).base64Bytes(), expected) << count;
    }
}

TEST(ClipRepresentation, EqualityAndHashCoverAllFields)
{
    const ClipRepresentation a = rep("text/plain", "public.utf8-plain-text", "hi");
    EXPECT_EQ(a, rep("text/plain", "public.utf8-plain-text", "hi"));
    EXPECT_NE(a, rep("text/plain", "public.utf8-plain-text", "hi", true));
    EXPECT_NE(a, rep("text/plain", "public.utf8-plain-text", "ho"));
    EXPECT_NE(a, rep("text/html", "public.utf8-plain-text", "hi"));
    // The duplicate folds away only if equal values also hash alike; otherwise the set could hold
    // both.
    const QSet<ClipRepresentation> set{a, rep("text/plain", "public.utf8-plain-text", "hi")};
    EXPECT_EQ(set.size(), 1);
}

TEST(ClipRepresentation, ListRoundTripsThroughJson)
{
    // Holds each byte value once, so nulls, line breaks and bytes that are not valid UTF-8 must
    // survive the trip.
    QByteArray binary;
    for (int i = 0; i < 256; ++i) {
        binary.append(char(i));
    }
    // The explicit length 3 keeps the null and the b behind it; without a length the data would
    // end after the a.
    const QList<ClipRepresentation> list{
        rep("text/plain", "public.utf8-plain-text", QByteArray("a\0b", 3)),
        rep("image/png", "public.png", binary, true),
        rep("application/x-empty", "com.example.empty", QByteArray()),
    };
    const QByteArray json = ClipRepresentation::encodeList(list);
    EXPECT_FALSE(json.contains('\n'));
    const auto decoded = ClipRepresentation::decodeList(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, list);
    // Empty data is still written as a key, because decodeList refuses an element that lacks one.
    EXPECT_TRUE(json.contains(R"("data":"")"));
}

TEST(ClipRepresentation, EmptyListRoundTrips)
{
    const QByteArray json = ClipRepresentation::encodeList({});
    EXPECT_EQ(json, "[]");
    const auto decoded = ClipRepresentation::decodeList(json);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEmpty());
}

TEST(ClipRepresentation, ExtraKeysAreIgnored)
{
    const auto decoded = ClipRepresentation::decodeList(
        R"([{"mime":"text/plain","uti":"u","data":"aGk=","platformOnly":false,"extra":1}])");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ(decoded->first().data, "hi");
}

TEST(ClipRepresentation, AnyMalformedElementFailsTheWholeList)
{
    // The well-formed element comes first in the list, so a decoder that returned what it had read
    // so far would fail here.
    const char* good = R"({"mime":"text/plain","uti":"u","data":"aGk=","platformOnly":false})";
    // In order: a missing key, a value of the wrong JSON type, Base64 that lacks padding or holds
    // a foreign character, and an element that is not an object.
    const char* cases[] = {
        R"({"mime":"text/plain","uti":"u","data":"aGk="})",
        R"({"uti":"u","data":"aGk=","platformOnly":false})",
        R"({"mime":"text/plain","uti":"u","platformOnly":false})",
        R"({"mime":"text/plain","data":"aGk=","platformOnly":false})",
        R"({"mime":"text/plain","uti":"u","data":"aGk=","platformOnly":0})",
        R"({"mime":"text/plain","uti":"u","data":"aGk=","platformOnly":"false"})",
        R"({"mime":1,"uti":"u","data":"aGk=","platformOnly":false})",
        R"({"mime":"text/plain","uti":null,"data":"aGk=","platformOnly":false})",
        R"({"mime":"text/plain","uti":"u","data":[104,105],"platformOnly":false})",
        R"({"mime":"text/plain","uti":"u","data":"aGk","platformOnly":false})",
        R"({"mime":"text/plain","uti":"u","data":"aG k=","platformOnly":false})",
        R"({"mime":"text/plain","uti":"u","data":"aGk=\n","platformOnly":false})",
        R"({"mime":"text/plain","uti":"u","data":"aGk*","platformOnly":false})",
        R"("text")",
        R"(null)",
    };
    for (const char* element : cases) {
        const QByteArray json = QByteArray("[") + good + "," + element + "]";
        EXPECT_FALSE(ClipRepresentation::decodeList(json)) << element;
    }
    // The document must be one complete array, with nothing but the array in it: "[] x" fails
    // because of the text after the bracket.
    for (const char* document : {"", "{}", "[", "[] x", "\"[]\"", "null"}) {
        EXPECT_FALSE(ClipRepresentation::decodeList(document)) << document;
    }
}

TEST(ClipRepresentation, LookupsTakeTheFirstExactMatch)
{
    const QList<ClipRepresentation> list{
        rep("text/plain;charset=utf-16le", "public.utf16-plain-text", "wide"),
        rep("text/plain", "public.utf8-plain-text", "first"),
        rep("text/plain", "public.utf8-plain-text", "second"),
    };
    EXPECT_EQ(dataForUti(list, u"public.utf8-plain-text"), QByteArray("first"));
    EXPECT_EQ(dataForMime(list, u"text/plain"), QByteArray("first"));
    EXPECT_EQ(dataForMime(list, u"text/plain;charset=utf-16le"), QByteArray("wide"));
    // Names are compared as they stand, without folding case or trimming the trailing space below.
    EXPECT_FALSE(dataForMime(list, u"TEXT/PLAIN"));
    EXPECT_FALSE(dataForUti(list, u"public.utf8-plain-text "));
    EXPECT_FALSE(dataForUti(list, u"public.png"));
    EXPECT_FALSE(dataForUti({}, u""));
    EXPECT_FALSE(dataForMime({}, u"text/plain"));
}

TEST(ClipRepresentation, LargestCardContentRoundTrips)
{
    // The JSON layer must not cap a representation below the capture limit.
    QByteArray bytes(26'214'400, '\0');
    // Scattered values make shifted or lost data visible: the byte at 4099 becomes 83, for
    // example. As Base64 the whole block grows to 34'952'536 characters.
    for (qsizetype i = 0; i < bytes.size(); i += 4099) {
        bytes[i] = char(i % 251);
    }
    const QList<ClipRepresentation> list{rep("image/png", "public.png", bytes)};
    const auto decoded = ClipRepresentation::decodeList(ClipRepresentation::encodeList(list));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, list);
}
