#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// A reader of RTF documents for the text and the character formatting the clipboard
// carries between programs: paragraphs and line breaks, bold, italic, underline and
// strike-through, text colours, Unicode and code-page escapes. Font tables, style
// sheets, pictures, fields' instructions and every optional destination are skipped.
namespace pinora::RtfReader {

// The document as HTML paragraphs; nothing when the bytes are not an RTF document, nest
// their groups deeper than documents do (more than 256), or hold no text.
std::optional<QString> toHtml(QByteArrayView rtf);

// The RTF document inside an RTFD package (its TXT.rtf), flat or serialized; nothing
// when there is none.
std::optional<QByteArrayView> documentInPackage(QByteArrayView package);

} // namespace pinora::RtfReader
