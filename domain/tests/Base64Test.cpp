#include "Base64.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(Base64, DecodesPaddedStandardBase64)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"", QByteArray()},
        {"aA==", QByteArray("h")},
        {"aGk=", QByteArray("hi")},
        {"aGV5", QByteArray("hey")},
        {"+/+/", QByteArray::fromHex("fbffbf")},
        {"AA==", QByteArray(1, '\0')},
    };
    for (const auto& [text, bytes] : cases) {
        EXPECT_EQ(Base64::decode(QByteArrayView(text)), bytes) << text;
        EXPECT_EQ(Base64::decode(QString::fromLatin1(text)), bytes) << text;
    }
}

TEST(Base64, RejectsWhatQtWouldLetThrough)
{
    const char* cases[] = {
        "aGk",      // missing padding
        "aA",       // missing padding
        "aGk==",    // too much padding
        "a===",     // three padding characters
        "====",     // padding only
        "aG=k",     // padding inside
        "aA==aA==", // padding in the middle
        "aG k=",    // space
        "aGk=\n",   // line break
        " aGk=",    // leading space
        "aGk_",     // URL-safe alphabet
        "-_-_",     // URL-safe alphabet
        "aGk!",     // outside every alphabet
        "AB==",     // unused bits set: "AA==" is the one text of a zero byte
        "AP==",     // unused bits set
        "aGl=",     // unused bits set: "aGk=" is the one text of "hi"
        "aGn=",     // unused bits set
    };
    for (const char* text : cases) {
        EXPECT_FALSE(Base64::decode(QByteArrayView(text))) << text;
        EXPECT_FALSE(Base64::decode(QString::fromLatin1(text))) << text;
    }
    // U+0141 narrows to 'A' in Latin-1 conversions; it must not pass as Base64.
    EXPECT_FALSE(Base64::decode(QStringView(u"aGk\u0141")));
    EXPECT_FALSE(Base64::decode(QStringView(u"aG\0=", 4)));
}

TEST(Base64, EncodeRoundTrips)
{
    const QByteArray bytes("\x00\x01\xfe\xff plain", 10);
    EXPECT_EQ(Base64::decode(QByteArrayView(Base64::encode(bytes))), bytes);
}
