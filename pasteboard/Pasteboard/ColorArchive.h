#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <optional>

// The pasteboard colour on this desktop: the "application/x-color" payload of Qt and GTK,
// red, green, blue and alpha as four 16-bit values in host byte order, read and written
// under the type com.apple.cocoa.pasteboard.color. The keyed colour archives of the other
// platform cannot be decoded here; callers keep them as opaque stored data.
namespace pinora::ColorArchive {

inline constexpr qsizetype payloadSize = 8;

// The colour of an 8-byte payload; nothing for any other bytes.
std::optional<QColor> decode(const QByteArray& payload);
QByteArray encode(const QColor& color);

} // namespace pinora::ColorArchive

namespace pinora::ClipboardService {

// The pasteboard colour of a colour card: from its colour JSON when that decodes, else
// from the colour code in its content; nothing when neither gives a colour.
std::optional<QByteArray> colorArchive(const std::optional<QByteArray>& colorJSON,
                                       const QString& content);

} // namespace pinora::ClipboardService
