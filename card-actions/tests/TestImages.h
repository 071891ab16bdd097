#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace pinora::testing {

// A small image, encoded as PNG.
inline QByteArray smallPng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace pinora::testing
