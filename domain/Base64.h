#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <optional>

namespace pinora::Base64 {

// Standard-alphabet Base64 with "=" padding and no line breaks.
QByteArray encode(const QByteArray& bytes);

// Decodes padded standard Base64 and nothing else: whitespace, line breaks, the URL-safe
// alphabet, missing or misplaced padding and lengths that are not a multiple of four all
// give nothing. Qt's own decoder lets several of these through.
std::optional<QByteArray> decode(QByteArrayView text);
std::optional<QByteArray> decode(QStringView text);

} // namespace pinora::Base64
