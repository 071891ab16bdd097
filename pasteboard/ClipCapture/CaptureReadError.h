#pragma once

namespace pinora::ClipboardCapture {

// Why a paste or a drop gave nothing to save. Reading raises only
// `clipboardUnreadable`, or a size error for an offer too large to read.
enum class ReadError {
    unsupportedFile,
    fileUnreadable,
    imageTooLarge,
    contentTooLarge,
    clipboardUnreadable,
};

} // namespace pinora::ClipboardCapture
