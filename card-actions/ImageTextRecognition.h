#pragma once

#include "CancellationToken.h"
#include "TextRecognition.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <functional>

// Reading the text in an image card, on this machine.
namespace pinora::ImageTextRecognition {

// Why no text came back; cancelled is shown to no one.
using Failure = TextRecognition::Failure;
using Outcome = TextRecognition::Outcome;

// Recognises the text of image bytes off the calling thread; stops early when `cancel`
// fires. The lines are joined with "\n", the whole trimmed; it may be empty.
using Recognizer = std::function<QCoro::Task<Outcome>(QByteArray bytes, CancellationToken cancel)>;

// Tesseract with the trained languages installed here.
inline Recognizer defaultRecognizer()
{
    return [](QByteArray bytes, CancellationToken cancel) {
        return TextRecognition::text(std::move(bytes), std::move(cancel));
    };
}

} // namespace pinora::ImageTextRecognition
