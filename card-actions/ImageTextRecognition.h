#pragma once

#include "CancellationToken.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Reading the text in an image, on this machine.
namespace pinora::ImageTextRecognition {

enum class Failure {
    // The recognition was stopped (a newer one, or its window closed); shown to no one.
    cancelled,
    // The bytes are no image, or one too large to decode safely.
    undecodable,
    // No recogniser is installed, or it refused to start.
    unavailable,
};

using Outcome = Result<QString, Failure>;

// Recognises the text of image bytes off the calling thread; stops early when `cancel`
// fires. The lines are joined with "\n", the whole trimmed; it may be empty.
using Recognizer = std::function<QCoro::Task<Outcome>(QByteArray bytes, CancellationToken cancel)>;

} // namespace pinora::ImageTextRecognition
