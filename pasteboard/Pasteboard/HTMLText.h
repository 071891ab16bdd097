#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Conversions between the program's HTML and what the pasteboard carries.
namespace pinora::HTMLText {

// The UTF-8 bytes of the HTML with a charset declaration put in front (after a doctype),
// so that readers never guess the encoding.
QByteArray utf8Data(const QString& html);

// Plain text as one HTML paragraph, line feeds as line breaks.
QString paragraph(const QString& text);

// RTF ("public.rtf") or RTFD ("public.rtfd", "com.apple.flat-rtfd") as HTML; nothing for
// any other type or for bytes that do not read.
std::optional<QString> fromRichText(const QByteArray& bytes, const QString& uti);

} // namespace pinora::HTMLText
