#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace pinora {

// The whitespace-and-newline set, tested per Unicode scalar: general categories Zs, Zl
// and Zp, tab, U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t scalar);

// Bytes the text takes in UTF-8; an unpaired surrogate counts as the three bytes of the
// replacement character it is written as.
qsizetype utf8Length(QStringView text);

// "&", "<" and ">" escaped, in that order; quotes are kept.
QString htmlEscaped(QStringView text);

// `text` without leading and trailing scalars of the whitespace-and-newline set.
QStringView withoutSurroundingWhitespace(QStringView text);

// Whether any scalar lies outside the whitespace-and-newline set.
bool containsNonWhitespace(QStringView text);

void trimWhitespaceInPlace(QString& text);
void trimTrailingWhitespaceInPlace(QString& text);

// The 66 unreserved URL characters of RFC 3986; callers percent-encode everything else.
const QByteArray& urlUnreserved();
bool isUrlUnreserved(char32_t scalar);

} // namespace pinora
