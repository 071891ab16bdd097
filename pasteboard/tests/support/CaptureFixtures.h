#pragma once

#include "ClipRepresentation.h"
#include "ModelContext.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

namespace pinora::testing {

// A small decodable PNG.
QByteArray pngBytes();
// A representation of that type, with its MIME type from the type table.
ClipRepresentation rep(const QString& uti, const QByteArray& data);
// Writes the bytes to `name` in a fresh directory and gives its file URL.
QUrl fileWith(const QString& name, const QByteArray& bytes);
// A file of exactly `size` bytes that starts as a PNG (and so is named like one).
QUrl fileOfSize(const QString& name, qint64 size);
// A context on a fresh store of the clip schema kept in memory only.
std::unique_ptr<ModelContext> memoryContext();

} // namespace pinora::testing
