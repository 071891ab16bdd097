#pragma once

#include "Error.h"
#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Reads of files the program did not make: a dropped file, a file URL on the clipboard.
// Each read is bounded by the caller's limit (inclusive), so a file that is too large, or
// grows while it is read, is never loaded whole; at most limit + 1 bytes are asked for.
//
// Outside files are opened without blocking and judged by the open descriptor: a FIFO or
// a device is refused as not a regular file instead of hanging the reader, and the bytes
// are copied with read(), never mapped, so a file truncated by its owner meanwhile cannot
// bring the program down. Every failure is a value; nothing throws or logs.
namespace pinora::SharedFile {

enum class BoundedReadFailure {
    notARegularFile,
    empty,
    tooLarge,
    unreadable,
};

// "ClipStorage.SharedFile.BoundedReadFailure", with the case's position as the code.
Error toError(BoundedReadFailure failure);

struct ReadResult {
    enum class Kind { data, tooLarge, unreadable };
    Kind kind = Kind::unreadable;
    QByteArray bytes;

    static ReadResult data(QByteArray bytes) { return {Kind::data, std::move(bytes)}; }
    static ReadResult tooLarge() { return {Kind::tooLarge, {}}; }
    static ReadResult unreadable() { return {Kind::unreadable, {}}; }
    friend bool operator==(const ReadResult&, const ReadResult&) = default;
};

struct TextReadResult {
    enum class Kind { text, tooLarge, unreadable };
    Kind kind = Kind::unreadable;
    QString text;

    static TextReadResult decoded(QString text) { return {Kind::text, std::move(text)}; }
    static TextReadResult tooLarge() { return {Kind::tooLarge, {}}; }
    static TextReadResult unreadable() { return {Kind::unreadable, {}}; }
    friend bool operator==(const TextReadResult&, const TextReadResult&) = default;
};

// The bytes of the regular file `url` names, or why there are none.
Result<QByteArray, BoundedReadFailure> readBounded(const QUrl& url, qint64 limit);

// Why readBoundedAt found no bytes: the failure, and for an unreadable file the errno of
// the call that failed (0 when there was none).
struct PathReadFailure {
    BoundedReadFailure kind = BoundedReadFailure::unreadable;
    int error = 0;
};

// The same read of the file at `path`, which tells a missing file (nothing) apart from
// the failures. The container's own files go through here too: any process of the user
// can put a FIFO or a huge file where one of them should be.
Result<std::optional<QByteArray>, PathReadFailure> readBoundedAt(const QString& path, qint64 limit);

// readBounded with the failures a caller cannot act on folded into `unreadable`.
ReadResult read(const QUrl& url, qint64 limit);

// The file's text, trimmed of surrounding whitespace and newlines. An empty file, or bytes
// that are not text, are unreadable.
TextReadResult readText(const QUrl& url, qint64 limit);

// UTF-8 when the bytes are valid UTF-8; otherwise the detected encoding, only when its
// decoding converts back to exactly the same bytes and holds no control characters.
std::optional<QString> text(const QByteArray& bytes);

} // namespace pinora::SharedFile
