#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace pinora::testing {

// A small PNG that decodes, 40 × 30 pixels.
inline QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace pinora::testing
