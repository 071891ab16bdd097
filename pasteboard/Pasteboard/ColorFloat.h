#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QColorSpace>
#include <QString>

#include <optional>

namespace pinora {

// A colour as the program keeps it beside a colour card that came from the pasteboard:
// the components in Display P3 for wide-gamut colours, else in sRGB, unclamped.
struct ColorFloat {
    QString space;
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    static inline const QString displayP3 = QStringLiteral("display-p3");
    static inline const QString srgb = QStringLiteral("srgb");

    // The colour converted into Display P3 when `source` is a wide-gamut space (or the
    // colour is extended sRGB), else into sRGB. Nothing for an invalid colour.
    static std::optional<ColorFloat> fromColor(const QColor& color,
                                               const QColorSpace& source = QColorSpace::SRgb);

    // {"space","r","g","b","a"} in that order, compact; nothing for a non-finite component.
    std::optional<QByteArray> toJson() const;
    // Every key required with its JSON type.
    static std::optional<ColorFloat> fromJson(QByteArrayView json);

    // The JSON of a pasteboard colour, or nothing.
    static std::optional<QByteArray> jsonData(const QColor& color,
                                              const QColorSpace& source = QColorSpace::SRgb);
    // The "#RRGGBB[AA]" code of a pasteboard colour in sRGB, or nothing.
    static std::optional<QString> hexCode(const QColor& color,
                                          const QColorSpace& source = QColorSpace::SRgb);

    friend bool operator==(const ColorFloat&, const ColorFloat&) = default;
};

size_t qHash(const ColorFloat& color, size_t seed = 0);

} // namespace pinora
