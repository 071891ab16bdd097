/*
 * Converts between QColor and the 8-byte colour payload, and builds that payload for a colour
 * card. colorArchive() tries the JSON first, taking its components to sRGB through
 * fromColorFloat(), then the colour code in the content; both routes end in encode(). No state is
 * kept.
 */
#include "ColorArchive.h"

#include "ColorCode.h"
#include "ColorFloat.h"

#include <QColorSpace>
#include <QColorTransform>

#include <cstring>

namespace pinora::ColorArchive {

std::optional<QColor> decode(const QByteArray& payload)
{
    if (payload.size() != payloadSize)
        return std::nullopt;
    quint16 c[4];
    // Copied rather than cast, since the byte array need not be aligned for 16-bit reads.
    std::memcpy(c, payload.constData(), sizeof c);
    return QColor::fromRgba64(c[0], c[1], c[2], c[3]);
}

QByteArray encode(const QColor& color)
{
    // Reduced to plain RGB first; opaque red becomes 65535, 0, 0, 65535.
    const QRgba64 rgba = color.toRgb().rgba64();
    const quint16 c[4] = {rgba.red(), rgba.green(), rgba.blue(), rgba.alpha()};
    return QByteArray(reinterpret_cast<const char*>(c), sizeof c);
}

} // namespace pinora::ColorArchive

namespace pinora::ClipboardService {
namespace {

QColor fromColorFloat(const ColorFloat& value)
{
    const QColor color =
        QColor::fromRgbF(float(value.r), float(value.g), float(value.b), float(value.a));
    if (value.space != ColorFloat::displayP3)
        return color;
    // The payload has no colour space: bring P3 into sRGB, clamped to what it can hold.
    return QColorSpace(QColorSpace::DisplayP3)
        .transformationToColorSpace(QColorSpace::SRgb)
        .map(color)
        .toRgb();
}

} // namespace

std::optional<QByteArray> colorArchive(const std::optional<QByteArray>& colorJSON,
                                       const QString& content)
{
    if (colorJSON) {
        if (const auto value = ColorFloat::fromJson(*colorJSON)) {
            const QColor color = fromColorFloat(*value);
            // An sRGB value with an alpha outside 0 to 1 makes an invalid colour, and the content
            // is tried instead.
            if (color.isValid())
                return ColorArchive::encode(color);
        }
    }
    const auto components = ColorCode::components(content);
    if (!components)
        return std::nullopt;
    return ColorArchive::encode(QColor::fromRgbF(float(components->r), float(components->g),
                                                 float(components->b), float(components->a)));
}

} // namespace pinora::ClipboardService
