/*
 * Carries a colour between QColor and a small JSON object of a space name and four numbers.
 * fromColor() chooses the space and converts, toJson() writes the result and fromJson() reads it
 * back; jsonData() chains the first two. hexCode() takes its own path, bringing even wide-gamut
 * colours into sRGB for a colour code.
 */
#include "ColorFloat.h"

#include "ColorCode.h"

#include <QColorTransform>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace pinora {
namespace {

bool isWideGamut(const QColor& color, const QColorSpace& source)
{
    if (color.spec() == QColor::ExtendedRgb)
        return true;
    // Only the primaries are compared, so a space with P3 primaries and another transfer curve
    // also counts as wide.
    return source.isValid() && source.primaries() == QColorSpace::Primaries::DciP3D65;
}

// The colour's components moved from `from` into `to`; sRGB is assumed for an invalid
// source, as a colour without a space is taken to be.
QColor converted(const QColor& color, const QColorSpace& from, const QColorSpace& to)
{
    const QColorSpace source = from.isValid() ? from : QColorSpace(QColorSpace::SRgb);
    // Equal spaces skip the transform, which leaves the components exactly as they were.
    if (source == to)
        return color;
    return source.transformationToColorSpace(to).map(color);
}

std::optional<double> number(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key yields an undefined value, so it fails here just as a wrong type does.
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

} // namespace

std::optional<ColorFloat> ColorFloat::fromColor(const QColor& color, const QColorSpace& source)
{
    if (!color.isValid())
        return std::nullopt;
    // Extended components are sRGB beyond its gamut; converting them clamps nothing.
    const bool extended = color.spec() == QColor::ExtendedRgb;
    const QColorSpace from = extended ? QColorSpace(QColorSpace::SRgb) : source;
    const bool wide = isWideGamut(color, source);
    const QColorSpace target(wide ? QColorSpace::DisplayP3 : QColorSpace::SRgb);
    // An extended colour is passed as it is, because toRgb() would clamp it to 0 to 1; other specs
    // such as HSV become RGB first.
    const QColor out = converted(extended ? color : color.toRgb(), from, target);
    if (!out.isValid())
        return std::nullopt;
    float r = 0, g = 0, b = 0, a = 0;
    out.getRgbF(&r, &g, &b, &a);
    // Alpha comes from the given colour, not from the converted one.
    return ColorFloat{wide ? displayP3 : srgb, r, g, b, color.alphaF()};
}

std::optional<QByteArray> ColorFloat::toJson() const
{
    for (const double component : {r, g, b, a}) {
        // JSON has no way to write NaN or infinity.
        if (!std::isfinite(component))
            return std::nullopt;
    }
    // Written piece by piece because QJsonObject would sort the keys.
    const auto text = [](const QJsonValue& value) {
        // QJsonDocument holds only arrays or objects, so the value is wrapped in an array and the
        // brackets are cut off: [0.5] becomes 0.5, and a string keeps its quotes and escapes.
        return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    return "{\"space\":" + text(space) + ",\"r\":" + text(r) + ",\"g\":" + text(g) +
           ",\"b\":" + text(b) + ",\"a\":" + text(a) + "}";
}

std::optional<ColorFloat> ColorFloat::fromJson(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue space = object.value(QLatin1String("space"));
    const auto r = number(object, "r");
    const auto g = number(object, "g");
    const auto b = number(object, "b");
    const auto a = number(object, "a");
    // The space name is not compared with the known ones; fromColorFloat() reads any name but
    // display-p3 as sRGB.
    if (!space.isString() || !r || !g || !b || !a)
        return std::nullopt;
    return ColorFloat{space.toString(), *r, *g, *b, *a};
}

std::optional<QByteArray> ColorFloat::jsonData(const QColor& color, const QColorSpace& source)
{
    const auto value = fromColor(color, source);
    if (!value)
        return std::nullopt;
    return value->toJson();
}

std::optional<QString> ColorFloat::hexCode(const QColor& color, const QColorSpace& source)
{
    if (!color.isValid())
        return std::nullopt;
    // The last toRgb() clamps components that lie outside sRGB, so that each fits two hex digits.
    const QColor inSrgb = converted(color.toRgb(), source, QColorSpace(QColorSpace::SRgb)).toRgb();
    if (!inSrgb.isValid())
        return std::nullopt;
    return ColorCode::hex(inSrgb.redF(), inSrgb.greenF(), inSrgb.blueF(), color.alphaF());
}

size_t qHash(const ColorFloat& color, size_t seed)
{
    // Hashes the same five fields that operator== compares, as equal colours must hash alike.
    return qHashMulti(seed, color.space, color.r, color.g, color.b, color.a);
}

} // namespace pinora
