#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Rich text reduced to plain text: line breaks where blocks end, tags dropped, the
// common character references decoded.
namespace pinora::HTMLPlainText {

// Most characters of rich text converted when a preview is made.
inline constexpr int previewScanLimit = 32768;

// `limit`, when given, keeps only that many grapheme clusters of `html` before any
// other work, which bounds the cost on large documents.
QString plainText(QStringView html, std::optional<int> limit = std::nullopt);

} // namespace pinora::HTMLPlainText
