#include "LineSplitter.h"

namespace pinora::http {

void LineSplitter::append(QByteArrayView bytes)
{
    compact();
    m_buffer.append(bytes);
}

void LineSplitter::compact()
{
    // Taken lines are dropped in one move once they make up half the buffer, so taking
    // many short lines does not shift the rest of the buffer once per line.
    if (m_start == 0 || m_start < m_buffer.size() / 2)
        return;
    m_buffer.remove(0, m_start);
    m_scanEnd -= m_start;
    m_start = 0;
}

std::optional<QByteArray> LineSplitter::take()
{
    const qsizetype size = m_buffer.size();
    if (m_pendingCR && m_start < size) {
        if (m_buffer.at(m_start) == '\n')
            ++m_start;
        m_pendingCR = false;
        m_scanEnd = std::max(m_scanEnd, m_start);
    }
    const char* data = m_buffer.constData();
    for (qsizetype i = std::max(m_scanEnd, m_start); i < size; ++i) {
        ++m_scannedBytes;
        const char c = data[i];
        if (c != '\n' && c != '\r')
            continue;
        QByteArray line(data + m_start, i - m_start);
        m_pendingCR = c == '\r';
        m_start = i + 1;
        m_scanEnd = m_start;
        return line;
    }
    m_scanEnd = size;
    return std::nullopt;
}

QByteArray LineSplitter::takeRest()
{
    QByteArray rest = pending().toByteArray();
    m_buffer.clear();
    m_start = 0;
    m_scanEnd = 0;
    return rest;
}

} // namespace pinora::http
