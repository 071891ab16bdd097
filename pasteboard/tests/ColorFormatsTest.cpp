/*
 * Checks the ways a colour is stored and converted: the eight-byte pasteboard payload, the JSON
 * form with its colour space, and the hex code. The tests go from payload to QColor to JSON and
 * code, and back from JSON or code to a payload. Unusable input is expected to give an empty
 * optional, not some default colour.
 */
#include "ColorArchive.h"
#include "ColorFloat.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace pinora;

namespace {

QByteArray payload(quint16 r, quint16 g, quint16 b, quint16 a)
{
    // The four channels go out in the host's byte order, two bytes each, which makes eight bytes.
    const quint16 c[4] = {r, g, b, a};
    return QByteArray(reinterpret_cast<const char*>(c), sizeof c);
}

TEST(ColorFormatsTest, JsonKeepsItsKeyOrderAndNumbers)
{
    const ColorFloat color{ColorFloat::srgb, 1, 0.5, 0, 1};
    EXPECT_EQ(color.toJson(), QByteArray(R"({"space":"srgb","r":1,"g":0.5,"b":0,"a":1})"));
    EXPECT_EQ(ColorFloat::fromJson(*color.toJson()), color);

    ColorFloat broken = color;
    // JSON has no way to write infinity, so one such channel makes the whole conversion fail.
    broken.g = std::numeric_limits<double>::infinity();
    EXPECT_EQ(broken.toJson(), std::nullopt);
}

TEST(ColorFormatsTest, JsonNeedsEveryKeyWithItsType)
{
    const char* rejected[] = {
        R"({"space":"srgb","r":1,"g":0.5,"b":0})",
        R"({"space":"srgb","r":"1","g":0.5,"b":0,"a":1})",
        R"({"space":3,"r":1,"g":0.5,"b":0,"a":1})",
        R"([1,2,3])",
        "not json",
    };
    for (const char* json : rejected)
        EXPECT_EQ(ColorFloat::fromJson(QByteArray(json)), std::nullopt) << json;
}

TEST(ColorFormatsTest, PasteboardColourGivesCodeAndJson)
{
    // 0x8080 is 32896, and 32896 / 65535 is about 0.502, which as eight bits is 128, or 80 in hex.
    const auto color = ColorArchive::decode(payload(0xFFFF, 0x8080, 0x0000, 0xFFFF));
    ASSERT_TRUE(color);
    EXPECT_EQ(ColorFloat::hexCode(*color), "#FF8000");
    const auto json = ColorFloat::jsonData(*color);
    ASSERT_TRUE(json);
    const auto value = ColorFloat::fromJson(*json);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->space, "srgb");
    EXPECT_NEAR(value->g, 0x8080 / 65535.0, 1e-4);
    EXPECT_EQ(value->a, 1);
}

TEST(ColorFormatsTest, OnlyTheEightBytePayloadDecodes)
{
    EXPECT_EQ(ColorArchive::decode(QByteArray(7, '\0')), std::nullopt);
    // A keyed archive of the other platform is far larger; it must not read as a colour.
    EXPECT_EQ(ColorArchive::decode(QByteArray("bplist00\xd4\x01\x02\x03", 12)), std::nullopt);
    EXPECT_EQ(ColorArchive::encode(*ColorArchive::decode(payload(1, 2, 3, 4))),
              payload(1, 2, 3, 4));
}

TEST(ColorFormatsTest, WideGamutColoursAreKeptInDisplayP3)
{
    const auto p3 = ColorFloat::fromColor(QColor::fromRgbF(1, 0, 0), QColorSpace::DisplayP3);
    ASSERT_TRUE(p3);
    EXPECT_EQ(p3->space, "display-p3");
    EXPECT_NEAR(p3->r, 1, 1e-3);

    // Extended sRGB reaches past sRGB, so it is kept in the wider space.
    const auto extended = ColorFloat::fromColor(QColor::fromRgbF(1.2f, 0, 0));
    ASSERT_TRUE(extended);
    EXPECT_EQ(extended->space, "display-p3");

    const auto plain = ColorFloat::fromColor(QColor(255, 0, 0));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->space, "srgb");
    EXPECT_NEAR(plain->r, 1, 1e-6);
    EXPECT_EQ(ColorFloat::fromColor(QColor()), std::nullopt);
    // The code of a P3 colour is its sRGB conversion, clamped.
    EXPECT_EQ(ColorFloat::hexCode(QColor(255, 0, 0), QColorSpace::DisplayP3), "#FF0000");
}

TEST(ColorFormatsTest, ArchiveComesFromJsonElseFromTheCode)
{
    // A missing archive and one that does not decode both end as nullopt, so one check on the
    // result covers both steps.
    const auto decoded = [](const std::optional<QByteArray>& archive) {
        return archive ? ColorArchive::decode(*archive) : std::nullopt;
    };
    const auto fromCode = decoded(ClipboardService::colorArchive(std::nullopt, "#2ACCFF80"));
    ASSERT_TRUE(fromCode);
    EXPECT_EQ(fromCode->rgba64().alpha8(), 128);
    EXPECT_EQ(fromCode->name(QColor::HexRgb).toUpper(), "#2ACCFF");

    // The JSON says blue and the code red, so the result shows which one wins. The upper-case
    // space name is accepted too.
    const QByteArray json = R"({"space":"SRGB","r":0,"g":0,"b":1,"a":1})";
    EXPECT_EQ(decoded(ClipboardService::colorArchive(json, "#FF0000"))->name(), "#0000ff");

    // Without the a key the JSON is rejected as a whole, so the red code is used instead of the
    // blue it names.
    const QByteArray noAlpha = R"({"space":"srgb","r":0,"g":0,"b":1})";
    EXPECT_EQ(decoded(ClipboardService::colorArchive(noAlpha, "#FF0000"))->name(), "#ff0000");
    EXPECT_EQ(ClipboardService::colorArchive(std::nullopt, "not a colour"), std::nullopt);

    // P3 green is beyond sRGB: written clamped, still mostly green.
    const QByteArray p3 = R"({"space":"display-p3","r":0,"g":1,"b":0,"a":1})";
    const auto green = decoded(ClipboardService::colorArchive(p3, ""));
    ASSERT_TRUE(green);
    // In sRGB this green has a red part below 0 and a green part above 1, which clamp to 0 and
    // 255.
    EXPECT_EQ(green->green(), 255);
    EXPECT_EQ(green->red(), 0);
}

} // namespace
