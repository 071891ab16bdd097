#pragma once

#include "BatchSave.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pinora {

// Where captured content came from: the clipboard ("pasted" texts) or a drop ("added").
enum class CaptureSource { clipboard, drop };

// How a toast looks: a success, or a problem the user should notice.
enum class ToastTone { done, problem };

// A toast's text before lookup: its key and, for a count of cards, the number, or the
// texts its "%@" placeholders take.
struct ToastText {
    QString key;
    std::optional<qint64> count;
    ToastTone tone = ToastTone::done;
    QStringList arguments{};

    // The localised text, the count filled in.
    QString text() const;

    friend bool operator==(const ToastText&, const ToastText&) = default;
};

// The toast texts of capture outcomes, for the paste flow and for captures that do not
// pass through it.
namespace ClipboardMessages {

ToastText message(const ClipboardCapture::Outcome& outcome,
                  CaptureSource source = CaptureSource::clipboard);

// What was saved, followed by which items were not and why: "Pasted text. The image
// wasn't saved: the disk is full."
ToastText partlySaved(const ToastText& saved, const QList<ClipboardCapture::Refusal>& refused);

} // namespace ClipboardMessages
} // namespace pinora
