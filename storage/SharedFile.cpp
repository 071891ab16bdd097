/*
 * Reads outside files under a byte limit and turns their bytes into text. readBoundedAt does the
 * file work: it judges the path, opens it, judges the opened descriptor again and reads one byte
 * past the limit to notice growth. readBounded maps URLs onto it, read narrows the failures to
 * those of ReadResult, and readText decodes and trims what read returns. Decoding tries UTF-8
 * first and falls back to ICU charset detection, whose answer counts only after a round trip and a
 * control-character check.
 */
#include "SharedFile.h"

#include "TextHelpers.h"

#include <QFile>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace pinora::SharedFile {
namespace {

using Bounded = Result<QByteArray, BoundedReadFailure>;

constexpr qint64 readChunk = 1 << 20;

// Closes the descriptor on every way out of a read.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int openWithoutBlocking(const QByteArray& name)
{
    int fd = -1;
    // Non-blocking: opening the read end of a FIFO would otherwise wait for a writer.
    do {
        // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
        // terminal from becoming the controlling one. An open interrupted by a signal is simply
        // repeated.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::optional<BoundedReadFailure> judge(const struct stat& status, qint64 limit)
{
    if (!S_ISREG(status.st_mode))
        return BoundedReadFailure::notARegularFile;
    if (qint64(status.st_size) > limit)
        return BoundedReadFailure::tooLarge;
    return std::nullopt;
}

// Up to `wanted` bytes from the start of the file; nothing when a read fails.
std::optional<QByteArray> readUpTo(int fd, qint64 wanted, qint64 sizeHint)
{
    QByteArray bytes;
    // The size is a hint for the first allocation only; the loop goes on to end of file or
    // `wanted`, so a file that has grown since is still noticed.
    bytes.reserve(std::min(wanted, sizeHint + 1));
    while (bytes.size() < wanted) {
        const qint64 step = std::min(readChunk, wanted - bytes.size());
        const qsizetype before = bytes.size();
        bytes.resize(before + step);
        const ssize_t got = ::read(fd, bytes.data() + before, size_t(step));
        if (got < 0 && errno == EINTR) {
            // An interrupted read delivered nothing, so the chunk just added is taken off before
            // trying again; otherwise its unfilled bytes would count as content.
            bytes.resize(before);
            continue;
        }
        if (got < 0)
            return std::nullopt;
        // A short read is normal: when a 1 MiB step yields 300 bytes, the buffer shrinks to before
        // + 300 and the loop asks again. Zero bytes mean end of file.
        bytes.resize(before + got);
        if (got == 0)
            break;
    }
    return bytes;
}

// Any decoding of the wrong single-byte charset converts back to the same bytes, so a
// round trip alone cannot tell text from binary data; control characters can.
bool looksLikeText(const QString& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        // Refused are the C0 controls other than these five, DEL and the C1 range: U+0000 and
        // U+0085 fail, while U+0009 and U+00A0 pass.
        const bool allowedControl =
            u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
        return (u < 0x20 && !allowedControl) || (u >= 0x7F && u <= 0x9F);
    });
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

// The bytes decoded as `charset`, only when every byte converts and the text converts
// back to exactly the same bytes.
std::optional<QString> decodeExactly(const QByteArray& bytes, const char* charset)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(charset, &status));
    if (U_FAILURE(status))
        return std::nullopt;
    // The stop callbacks make ICU report an unconvertible byte or character as an error in place
    // of its default substitution. ICU calls do nothing once `status` holds a failure, so one
    // check covers both.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    if (U_FAILURE(status) || bytes.size() > std::numeric_limits<int32_t>::max() / 2)
        return std::nullopt;

    // Every supported charset takes at least one byte per UTF-16 unit, BOM aside.
    std::u16string units(size_t(bytes.size()) + 2, u'\0');
    const int32_t unitCount = ucnv_toUChars(converter.get(), units.data(), int32_t(units.size()),
                                            bytes.constData(), int32_t(bytes.size()), &status);
    // A missing terminator is only a warning to ICU, which U_FAILURE lets through, so it is tested
    // by name: a text that fills the whole buffer is refused.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return std::nullopt;

    ucnv_reset(converter.get());
    QByteArray back(qsizetype(unitCount) * 4 + 16, '\0');
    const int32_t backSize = ucnv_fromUChars(converter.get(), back.data(), int32_t(back.size()),
                                             units.data(), unitCount, &status);
    if (U_FAILURE(status) || back.left(backSize) != bytes)
        return std::nullopt;
    return QString::fromUtf16(units.data(), unitCount);
}

std::optional<QString> detectAndDecode(const QByteArray& bytes)
{
    if (bytes.size() > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    // The detector keeps pointing at `bytes`, and `match` belongs to the detector, so both must
    // live until the charset name has been used.
    ucsdet_setText(detector.get(), bytes.constData(), int32_t(bytes.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || match == nullptr)
        return std::nullopt;
    const char* charset = ucsdet_getName(match, &status);
    if (U_FAILURE(status) || charset == nullptr)
        return std::nullopt;
    std::optional<QString> decoded = decodeExactly(bytes, charset);
    if (!decoded || !looksLikeText(*decoded))
        return std::nullopt;
    return decoded;
}

} // namespace

Error toError(BoundedReadFailure failure)
{
    static const QString domain = QStringLiteral("ClipStorage.SharedFile.BoundedReadFailure");
    // The case's position picks both the code and the message, so this table must keep the order
    // of BoundedReadFailure: tooLarge is 2 and gives "file too large".
    static const char* const messages[] = {"not a regular file", "empty file", "file too large",
                                           "file unreadable"};
    return Error{domain, qint64(failure), QString::fromLatin1(messages[int(failure)])};
}

Result<std::optional<QByteArray>, PathReadFailure> readBoundedAt(const QString& path, qint64 limit)
{
    using Read = Result<std::optional<QByteArray>, PathReadFailure>;
    const auto failed = [](BoundedReadFailure kind, int error = 0) -> Read {
        return PathReadFailure{kind, error};
    };
    const QByteArray name = QFile::encodeName(path);

    // The size test comes first, so an oversized file is never opened.
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) {
        // stat follows links, so a dangling link counts as a missing file too; other errors, such
        // as a directory that may not be searched, are failures with their errno.
        if (errno == ENOENT)
            return std::optional<QByteArray>();
        return failed(BoundedReadFailure::unreadable, errno);
    }
    if (const std::optional<BoundedReadFailure> failure = judge(status, limit))
        return failed(*failure);

    Descriptor file{openWithoutBlocking(name)};
    if (file.fd < 0) {
        if (errno == ENOENT)
            return std::optional<QByteArray>();
        return failed(BoundedReadFailure::unreadable, errno);
    }
    // The item may have been swapped since the test above; judge what was really opened.
    if (::fstat(file.fd, &status) != 0)
        return failed(BoundedReadFailure::unreadable, errno);
    if (const std::optional<BoundedReadFailure> failure = judge(status, limit))
        return failed(*failure);

    // The extra byte shows growth after fstat: with a limit of 100, up to 101 bytes are read, and
    // a 101st byte gives tooLarge below. The largest qint64 is used as it is, since adding one
    // would overflow.
    const qint64 wanted = limit < std::numeric_limits<qint64>::max() ? limit + 1 : limit;
    std::optional<QByteArray> bytes = readUpTo(file.fd, wanted, qint64(status.st_size));
    if (!bytes)
        return failed(BoundedReadFailure::unreadable, errno);
    if (bytes->isEmpty()) {
        // No bytes from a file that had a size means it was truncated after fstat. No call failed
        // then, so EIO is given as the errno.
        if (status.st_size == 0)
            return failed(BoundedReadFailure::empty);
        return failed(BoundedReadFailure::unreadable, EIO);
    }
    if (bytes->size() > limit)
        return failed(BoundedReadFailure::tooLarge);
    return std::optional<QByteArray>(std::move(*bytes));
}

Result<QByteArray, BoundedReadFailure> readBounded(const QUrl& url, qint64 limit)
{
    if (!url.isLocalFile())
        return BoundedReadFailure::unreadable;
    auto read = readBoundedAt(url.toLocalFile(), limit);
    if (!read)
        return read.error().kind;
    if (!read.value())
        return BoundedReadFailure::unreadable;
    return std::move(*read.value());
}

ReadResult read(const QUrl& url, qint64 limit)
{
    Bounded bounded = readBounded(url, limit);
    if (bounded)
        return ReadResult::data(std::move(bounded).value());
    if (bounded.error() == BoundedReadFailure::tooLarge)
        return ReadResult::tooLarge();
    return ReadResult::unreadable();
}

TextReadResult readText(const QUrl& url, qint64 limit)
{
    const ReadResult bytes = read(url, limit);
    if (bytes.kind == ReadResult::Kind::tooLarge)
        return TextReadResult::tooLarge();
    if (bytes.kind != ReadResult::Kind::data)
        return TextReadResult::unreadable();
    std::optional<QString> decoded = text(bytes.bytes);
    if (!decoded)
        return TextReadResult::unreadable();
    trimWhitespaceInPlace(*decoded);
    return TextReadResult::decoded(std::move(*decoded));
}

std::optional<QString> text(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8.decode(bytes);
    // The decoder converts when its result is assigned to a QString, so hasError must be asked
    // after that line.
    if (!utf8.hasError())
        return decoded;
    return detectAndDecode(bytes);
}

} // namespace pinora::SharedFile
