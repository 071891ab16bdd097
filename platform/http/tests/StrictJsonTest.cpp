/*
 * Runs JSON texts through the parser, the typed field readers and the writer, and checks what is
 * refused, with which kind of error and at which path. json::decode turns a failure inside its
 * callback into a result that holds the error, so the reading tests do both parsing and reading
 * within such a callback. With BadText::mark, bad text can get through the parse, and
 * requireValidText then decides whether it is accepted.
 */
#include "StrictJson.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;
using Kind = json::DecodeError::Kind;

namespace {

// Reads {"a": ...} through the reader for one field type and reports the outcome.
std::optional<Kind> failureOf(const char* body,
                              const std::function<void(const json::Object&)>& read)
{
    // Parsing happens inside the callback too, so a syntax error is reported in the same way as a
    // wrong field. The returned 0 only stands for success.
    auto result = json::decode([&] {
        read(json::Object(json::parse(body), {}));
        return 0;
    });
    if (result)
        return std::nullopt;
    return result.error().kind;
}

} // namespace

TEST(StrictJson, FieldReadsFailWithTheKindOfTheFault)
{
    const auto integer = [](const json::Object& o) { o.integer("a"); };
    const auto string = [](const json::Object& o) { o.string("a"); };
    const auto optionalString = [](const json::Object& o) { o.optionalString("a"); };
    const auto boolean = [](const json::Object& o) { o.boolean("a"); };
    struct Case {
        const char* body;
        std::function<void(const json::Object&)> read;
        std::optional<Kind> expected;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, and the number after it is the
    // lowest 64-bit integer; both must be read as integers. 1e30 is whole but outside the 64-bit
    // range. An optional string may be null or absent, yet a number in its place is still a
    // mismatch.
    const Case cases[] = {
        {R"({"a": 9007199254740993})", integer, std::nullopt},
        {R"({"a": -9223372036854775808})", integer, std::nullopt},
        {R"({"a": 1.5})", integer, Kind::dataCorrupted},
        {R"({"a": 1e30})", integer, Kind::dataCorrupted},
        {R"({"a": "7"})", integer, Kind::typeMismatch},
        {R"({"a": null})", integer, Kind::valueNotFound},
        {R"({})", integer, Kind::keyNotFound},
        {R"({"a": 1})", string, Kind::typeMismatch},
        {R"({"a": null})", optionalString, std::nullopt},
        {R"({})", optionalString, std::nullopt},
        {R"({"a": 3})", optionalString, Kind::typeMismatch},
        {R"({"a": 0})", boolean, Kind::typeMismatch},
        {R"([1])", string, Kind::typeMismatch},
        {R"({"a": "x"} trailing)", string, Kind::dataCorrupted},
        {R"(<html></html>)", string, Kind::dataCorrupted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.body, c.read), c.expected) << c.body;
}

// A raw control character inside a string is not JSON, and a string that is not UTF-8 fails
// the whole text. With bad text marked, the former is read as the character it is, and the
// latter fails only a reader that checks the text it is in.
TEST(StrictJson, StringsAreJsonTextOrRefused)
{
    struct Case {
        const char* name;
        QByteArray body;
        bool parses;
        // With bad text marked: whether the value then passes requireValidText, and what it
        // reads as, when given.
        bool validText;
        // Undefined can stand for "not compared" because no JSON text parses to it, whereas null
        // could be a real result.
        QJsonValue markedAs = QJsonValue::Undefined;
    };
    // The raw NUL case passes its length of 12, since a QByteArray made from the bare literal
    // would end at the NUL. In the escaped backslash case the first backslash uses up the second,
    // so the tab after them is raw. The escaped lone surrogate is the one case that parses
    // strictly and still fails the text check: its bytes are plain ASCII, and only the decoded
    // string is bad.
    const Case cases[] = {
        {"plain", R"({"a": "x\u00e9\n", "b": ["\u0001"]})", true, true},
        {"UTF-8 and a surrogate pair", "{\"a\": \"\xc3\xa9\xf0\x9f\x98\x80\"}", true, true},
        {"raw NUL", QByteArray("{\"a\": \"x\0y\"}", 12), false, true,
         QJsonObject{{"a", QString::fromLatin1("x\0y", 3)}}},
        {"raw control character", "{\"a\": \"x\x1fy\"}", false, true, QJsonObject{{"a", "x\x1fy"}}},
        {"raw line break", "{\"a\": \"x\ny\"}", false, true, QJsonObject{{"a", "x\ny"}}},
        {"raw control character in a key", "{\"k\x01\": 1}", false, true,
         QJsonObject{{"k\x01", 1}}},
        {"raw tab after an escaped backslash", "{\"a\": \"\\\\\t\"}", false, true,
         QJsonObject{{"a", "\\\t"}}},
        {"line breaks between values", "{\n\t\"a\": \"x\"\r\n}", true, true},
        {"invalid byte", "{\"a\": \"x\xffy\"}", false, false},
        {"overlong form", "{\"a\": \"\xc0\xaf\"}", false, false},
        {"encoded surrogate", "{\"a\": \"\xed\xa0\x80\"}", false, false},
        {"cut sequence at the end", "{\"a\": \"\xe2\x82\"}", false, false},
        {"in a key", "{\"\xff\": 1}", false, false},
        {"after an escaped high surrogate", "{\"a\": \"\\ud83d\xff\"}", false, false},
        {"escaped lone surrogate", R"({"a": "\ud800"})", true, false},
    };
    for (const auto& c : cases) {
        const auto strict = json::decode([&] { return json::parse(c.body); });
        EXPECT_EQ(bool(strict), c.parses) << c.name;
        const auto marked = json::decode([&] {
            const QJsonValue value = json::parse(c.body, json::BadText::mark);
            json::requireValidText(value, QStringLiteral("root"));
            return value;
        });
        EXPECT_EQ(bool(marked), c.validText) << c.name;
        if (!marked) {
            EXPECT_EQ(marked.error().kind, Kind::dataCorrupted) << c.name;
        } else if (!c.markedAs.isUndefined()) {
            EXPECT_EQ(*marked, c.markedAs) << c.name;
        }
    }
}

TEST(StrictJson, ErrorsNameThePathOfTheValue)
{
    auto result = json::decode([] {
        const json::Object root(json::parse(R"({"list": [{"k": 1}, {"k": null}]})"), {});
        const QJsonArray list = root.array("list");
        for (qsizetype i = 0; i < list.size(); ++i)
            json::Object(list.at(i), json::childPath(root.path("list"), i)).integer("k");
        return 0;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().path, QStringLiteral("list[1].k"));
}

TEST(StrictJson, WriterKeepsKeyOrderAndExactIntegers)
{
    json::ObjectWriter writer;
    // "z" goes in before "a", so sorted output would be noticed. The integer would come out as
    // 9007199254740992 if it passed through a double, and addRaw writes [] without the quotes a
    // string would get.
    writer.add("z", 9007199254740993LL).add("a", QStringLiteral("é/\"")).addRaw("m", "[]");
    EXPECT_EQ(writer.bytes(), QByteArray(R"({"z":9007199254740993,"a":"é/\"","m":[]})"));
}
