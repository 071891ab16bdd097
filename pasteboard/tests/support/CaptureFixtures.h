#pragma once

#include "ClipRepresentation.h"
#include "support/MemoryStore.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>

namespace pinora::testing {

// A small decodable image, 4 by 3 and of one colour, in `format` as Qt names it.
QByteArray imageBytes(const char* format, QColor color = Qt::red);
// A small decodable PNG.
QByteArray pngBytes();
// A representation of that type, with its MIME type from the type table.
ClipRepresentation rep(const QString& uti, const QByteArray& data);
// Writes the bytes to `name` in a fresh directory and gives its file URL.
QUrl fileWith(const QString& name, const QByteArray& bytes);
// A file of exactly `size` bytes that starts as a PNG (and so is named like one).
QUrl fileOfSize(const QString& name, qint64 size);

} // namespace pinora::testing
