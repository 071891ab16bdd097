#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace pinora::testing {

// An image of one colour, encoded as PNG.
inline QByteArray encodedPng(int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small image, encoded as PNG.
inline QByteArray smallPng() { return encodedPng(4, 3, Qt::red); }

// A PNG that decodes, 40 × 30 pixels.
inline QByteArray pngBytes() { return encodedPng(40, 30, Qt::darkCyan); }

} // namespace pinora::testing
