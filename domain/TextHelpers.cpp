/*
 * Holds small text routines that share one definition of whitespace, isWhitespaceOrNewline(). The
 * trimming functions find the ends with two scanning helpers and differ in whether they return a
 * view or change the string. The rest measure UTF-8 size without encoding and support escaping for
 * HTML and URLs.
 */
#include "TextHelpers.h"

#include <QChar>

namespace pinora {

namespace {

bool inWhitespaceSet(QChar c)
{
    return isWhitespaceOrNewline(char32_t(c.unicode()));
}

qsizetype leadingWhitespaceLength(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && inWhitespaceSet(text[start])) {
        ++start;
    }
    return start;
}

qsizetype endWithoutTrailingWhitespace(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && inWhitespaceSet(text[end - 1])) {
        --end;
    }
    return end;
}

} // namespace

// Every member of the set lies in the Basic Multilingual Plane, so testing UTF-16 code
// units one by one gives the same answer as testing scalars.
bool isWhitespaceOrNewline(char32_t scalar)
{
    if (scalar == 0x09 || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85) {
        return true;
    }
    switch (QChar::category(scalar)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            // A surrogate pair is one scalar of four bytes, so the low half is skipped. A lone
            // surrogate falls through to three.
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

QString htmlEscaped(QStringView text)
{
    QString escaped = text.toString();
    // The ampersand must go first; otherwise the "&lt;" made from "<" would turn into "&amp;lt;".
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    return escaped;
}

QStringView withoutSurroundingWhitespace(QStringView text)
{
    // The front is measured on the already shortened view. For three spaces the end is 0 and the
    // head empty, whereas measuring the whole text would give a start of 3, past the end.
    const qsizetype end = endWithoutTrailingWhitespace(text);
    const QStringView head = text.first(end);
    return head.sliced(leadingWhitespaceLength(head));
}

bool containsNonWhitespace(QStringView text)
{
    return leadingWhitespaceLength(text) < text.size();
}

void trimWhitespaceInPlace(QString& text)
{
    // Trimming the end first leaves fewer characters to shift, and a text of whitespace is already
    // empty by the next line.
    trimTrailingWhitespaceInPlace(text);
    text.remove(0, leadingWhitespaceLength(text));
}

void trimTrailingWhitespaceInPlace(QString& text)
{
    text.truncate(endWithoutTrailingWhitespace(text));
}

const QByteArray& urlUnreserved()
{
    static const QByteArray characters =
        QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    return characters;
}

bool isUrlUnreserved(char32_t scalar)
{
    // The range check comes before narrowing to char, which would turn U+0141 into 'A'.
    return scalar < 0x80 && urlUnreserved().contains(char(scalar));
}

} // namespace pinora
