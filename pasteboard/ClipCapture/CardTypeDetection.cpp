/*
 * Sorts a text into colour, link or plain text by trying the narrowest reading first, so whatever
 * fails a test falls through to text.
 */
#include "CardTypeDetection.h"

#include "ColorCode.h"
#include "TextHelpers.h"
#include "UniformType.h"

#include <QUrl>

#include <algorithm>

namespace pinora::ClipboardService {
namespace {

// Longer texts are never links or colours, and are not worth parsing as either.
constexpr qsizetype detectionLimit = 65'536;

bool isHexLetter(QChar c)
{
    const char16_t u = c.toLower().unicode();
    return u >= u'a' && u <= u'f';
}

} // namespace

bool isColorCode(const QString& text)
{
    if (!ColorCode::components(text))
        return false;
    // The first character is dropped, then length or a hex letter decides: "#1234" leaves four
    // plain digits and fails, "#fff" passes on its letters, and "#123456" passes on its length.
    const QStringView rest = withoutSurroundingWhitespace(text).mid(1);
    return rest.size() > 4 || std::any_of(rest.begin(), rest.end(), isHexLetter);
}

ClipType detectType(const QString& text)
{
    if (utf8Length(text) > detectionLimit)
        return ClipType::text;
    const QString trimmed = withoutSurroundingWhitespace(text).toString();
    if (isColorCode(trimmed))
        return ClipType::color;
    const auto scalars = trimmed.toUcs4();
    if (std::any_of(scalars.cbegin(), scalars.cend(),
                    [](char32_t c) { return isWhitespaceOrNewline(c); }))
        return ClipType::text;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return ClipType::text;
    return ClipType::link;
}

} // namespace pinora::ClipboardService
