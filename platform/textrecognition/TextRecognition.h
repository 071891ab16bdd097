#pragma once

#include "CancellationToken.h"
#include "Result.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// Reading the text in images with Tesseract. Images come from the clipboard, drops and
// other devices, so they are decoded with care: the size is checked before any pixel is
// decoded, and large images are scaled down before recognition.
namespace pinora::TextRecognition {

enum class Failure {
    // Stopped through its token (a newer recognition, or its window closed).
    cancelled,
    // No image, or one too large to decode safely.
    undecodable,
    // No trained data for English is installed, or the engine refused to start.
    unavailable,
};

using Outcome = Result<QString, Failure>;

// Decoded images needing more than this many bytes are refused before decoding.
inline constexpr qint64 maxDecodedBytes = 256LL * 1024 * 1024;
// The long side of what the engine gets.
inline constexpr int maxRecognitionSide = 4096;

// The languages recognised: English first, then every other installed trained language.
// Empty when English is not installed.
QStringList languages();
bool isAvailable();

// The first image of the bytes, turned upright and scaled so that its long side is at
// most maxRecognitionSide; undecodable for no image or one over maxDecodedBytes.
Result<QImage, Failure> decode(const QByteArray& bytes);

// Recognises the text of the image on the calling thread; the lines are joined with "\n"
// and the whole is trimmed. Checks `cancel` while the engine works.
Outcome recognize(const QImage& image, const CancellationToken& cancel = {});

// decode and recognize on the thread pool.
QCoro::Task<Outcome> text(QByteArray bytes, CancellationToken cancel = {});

} // namespace pinora::TextRecognition
