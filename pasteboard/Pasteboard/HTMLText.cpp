/*
 * Puts a charset declaration into HTML, wraps plain text as a paragraph, and has RtfReader turn
 * RTF or RTFD bytes into HTML.
 */
#include "HTMLText.h"

#include "RtfReader.h"
#include "TextHelpers.h"
#include "UniformType.h"

namespace pinora::HTMLText {

QByteArray utf8Data(const QString& html)
{
    static const QString declaration = QStringLiteral("<meta charset=\"utf-8\">");
    const QStringView rest = withoutSurroundingWhitespace(html);
    // The distance between the two pointers is the index of the first character that is not
    // whitespace. Text of whitespace alone takes its length instead, which leaves an empty view
    // and so no doctype.
    const qsizetype start = rest.isEmpty() ? html.size() : rest.data() - html.data();
    const QStringView fromStart = QStringView(html).sliced(start);
    if (!fromStart.left(9).startsWith(QLatin1String("<!doctype"), Qt::CaseInsensitive))
        return (declaration + html).toUtf8();
    // The declaration goes behind the doctype, because browsers fall back to quirks mode when a
    // tag precedes it.
    const qsizetype close = html.indexOf(QLatin1Char('>'), start);
    if (close < 0)
        return (declaration + html).toUtf8();
    return (html.left(close + 1) + declaration + html.mid(close + 1)).toUtf8();
}

QString paragraph(const QString& text)
{
    // Escaping comes first, or the line-break tags inserted next would be escaped as well.
    QString escaped = htmlEscaped(text);
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<p>") + escaped + QLatin1String("</p>");
}

std::optional<QString> fromRichText(const QByteArray& bytes, const QString& uti)
{
    if (uti == TypeId::rtf)
        return RtfReader::toHtml(bytes);
    if (uti == TypeId::rtfd || uti == TypeId::flatRtfd) {
        const auto document = RtfReader::documentInPackage(bytes);
        if (!document)
            return std::nullopt;
        return RtfReader::toHtml(*document);
    }
    return std::nullopt;
}

} // namespace pinora::HTMLText
