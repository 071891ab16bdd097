#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Colour cards keep their colour as a hexadecimal code such as "#2ACCFF".
namespace pinora::ColorCode {

struct Components {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    friend bool operator==(const Components&, const Components&) = default;
};

// The colour of "RGB", "RGBA", "RRGGBB" or "RRGGBBAA" hexadecimal digits, with an
// optional "#" and surrounding whitespace; nothing for any other text.
std::optional<Components> components(QStringView text);

// "#RRGGBB", with "AA" appended only when alpha is not fully opaque.
QString hex(double r, double g, double b, double a = 1.0);

} // namespace pinora::ColorCode
