/*
 * Converts between hexadecimal colour codes and components from 0 to 1. Parsing collects the
 * digits first and then lets their number decide the form; writing rounds each component to a
 * byte.
 */
#include "ColorCode.h"

#include "TextHelpers.h"

#include <QVarLengthArray>

#include <cmath>

namespace pinora::ColorCode {

namespace {

// The value of a hexadecimal digit, the full-width forms included; -1 for anything else.
int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= 0xFF10 && c <= 0xFF19) {
        return c - 0xFF10;
    }
    if (c >= 0xFF21 && c <= 0xFF26) {
        return c - 0xFF21 + 10;
    }
    if (c >= 0xFF41 && c <= 0xFF46) {
        return c - 0xFF41 + 10;
    }
    return -1;
}

// Clamps to 0 through 1 before scaling, so the result is exactly two digits; NaN becomes "00". For
// example, 0.5 gives 127.5, which rounds to 128 and is written "80".
QString twoDigits(double x)
{
    int n = 0;
    if (std::isinf(x)) {
        n = x > 0 ? 255 : 0;
    } else if (std::isnan(x) || x <= 0) {
        n = 0;
    } else {
        n = int(std::round(std::min(x, 1.0) * 255.0));
    }
    return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

std::optional<Components> components(QStringView text)
{
    QStringView code = withoutSurroundingWhitespace(text);
    // Only one "#" is dropped; a second one fails as a digit below.
    if (code.startsWith(u'#')) {
        code = code.sliced(1);
    }
    if (code.size() > 8) {
        return std::nullopt;
    }
    QVarLengthArray<int, 8> digits;
    for (QChar c : code) {
        const int digit = hexDigitValue(c.unicode());
        if (digit < 0) {
            return std::nullopt;
        }
        digits.append(digit);
    }
    // Dividing by 15 equals doubling the digit: "A" is 10 / 15, the same as "AA" at 170 / 255.
    const auto single = [&](int i) { return digits[i] / 15.0; };
    const auto pair = [&](int i) { return (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0; };
    switch (digits.size()) {
    case 3:
        return Components{single(0), single(1), single(2), 1.0};
    case 4:
        return Components{single(0), single(1), single(2), single(3)};
    case 6:
        return Components{pair(0), pair(1), pair(2), 1.0};
    case 8:
        return Components{pair(0), pair(1), pair(2), pair(3)};
    // Lengths 0, 1, 2, 5 and 7 end here.
    default:
        return std::nullopt;
    }
}

QString hex(double r, double g, double b, double a)
{
    QString code = u'#' + twoDigits(r) + twoDigits(g) + twoDigits(b);
    const QString alpha = twoDigits(a);
    // Compares the rounded byte rather than the number, so an alpha of 0.999 (254.745, rounded to
    // 255) also counts as opaque and is left out.
    if (alpha != u"FF") {
        code += alpha;
    }
    return code;
}

} // namespace pinora::ColorCode
