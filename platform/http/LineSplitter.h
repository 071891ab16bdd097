#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace pinora::http {

// Cuts a byte stream into lines ended by "\n", "\r\n" or "\r", the terminator not
// kept. Bytes are appended as they arrive and each is looked at once, however small
// the pieces: a long line that trickles in a few bytes at a time costs its length,
// not its length squared.
class LineSplitter {
public:
    void append(QByteArrayView bytes);

    // The next complete line, which may be empty; nothing until one is complete.
    std::optional<QByteArray> take();

    // The bytes held that no line has taken yet.
    QByteArrayView pending() const { return QByteArrayView(m_buffer).sliced(m_start); }

    // Everything held, such as the unterminated last line of a body that ended.
    QByteArray takeRest();

    // How many bytes were examined for a terminator so far; the cost of the splitting.
    qint64 scannedBytes() const { return m_scannedBytes; }

private:
    void compact();

    QByteArray m_buffer;
    // Lines before m_start were taken; m_buffer[m_start, m_scanEnd) holds no terminator.
    qsizetype m_start = 0;
    qsizetype m_scanEnd = 0;
    // A line ended in "\r": a "\n" that follows belongs to it.
    bool m_pendingCR = false;
    qint64 m_scannedBytes = 0;
};

} // namespace pinora::http
