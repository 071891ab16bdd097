#include "HttpStream.h"

#include "NextSignal.h"
#include "ReplyOutcome.h"

#include <QNetworkReply>

namespace pinora::http {

ReplyWatcher::ReplyWatcher(QNetworkReply* reply) : QObject(reply)
{
    connect(reply, &QNetworkReply::readyRead, this, &ReplyWatcher::activity);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatcher::activity);
    connect(reply, &QNetworkReply::finished, this, &ReplyWatcher::activity);
}

Stream::Stream(QNetworkReply* reply, CancellationToken cancel)
    : m_reply(reply), m_watcher(new ReplyWatcher(reply)), m_cancel(std::move(cancel))
{
    reply->setReadBufferSize(readBufferBytes);
    QPointer<ReplyWatcher> watcher = m_watcher;
    m_registration = m_cancel.onCancel([watcher] {
        if (watcher) {
            QMetaObject::invokeMethod(watcher, [watcher] {
                if (auto* reply = qobject_cast<QNetworkReply*>(watcher->parent()))
                    reply->abort();
            });
        }
    });
}

Stream::~Stream()
{
    m_registration = {};
    // The abort below announces the reply's end; a read waiting on the watcher would then
    // be resumed into this destroyed stream. Without the watcher it stays where it is.
    delete m_watcher;
    if (m_reply) {
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
    }
}

void Stream::abort()
{
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
}

void Stream::readHead()
{
    const auto status = statusOf(m_reply);
    m_isHttp = status.has_value();
    m_status = status.value_or(-1);
    m_headIn = true;
}

QCoro::Task<Status> Stream::waitForHead()
{
    for (;;) {
        if (!m_reply)
            co_return failure();
        const auto status = statusOf(m_reply);
        // A redirect being followed has a status but is not the answer yet.
        const bool redirecting = status && *status >= 300 && *status <= 399;
        if (m_reply->isFinished()) {
            if (auto error = loadingFailure(m_reply, m_cancel.isCancelled(), false))
                co_return *error;
            readHead();
            co_return Status{};
        }
        if (status && !redirecting) {
            readHead();
            co_return Status{};
        }
        co_await NextSignal(m_watcher.data(), &ReplyWatcher::activity);
    }
}

Error Stream::failure() const
{
    if (!m_reply)
        return errors::make(errors::cancelled, QStringLiteral("cancelled"));
    if (auto error = loadingFailure(m_reply, m_cancel.isCancelled(), false))
        return *error;
    return errors::make(QNetworkReply::UnknownNetworkError, QStringLiteral("reading failed"));
}

bool Stream::pullAvailable(qint64 limit)
{
    const qint64 room = limit - m_buffer.size();
    if (!m_reply || room <= 0 || m_reply->bytesAvailable() <= 0)
        return false;
    const QByteArray chunk = m_reply->read(room);
    m_buffer += chunk;
    return !chunk.isEmpty();
}

std::optional<QByteArray> Stream::takeLine()
{
    if (m_pendingCR && !m_buffer.isEmpty()) {
        if (m_buffer.startsWith('\n'))
            m_buffer.remove(0, 1);
        m_pendingCR = false;
    }
    for (qsizetype i = 0; i < m_buffer.size(); ++i) {
        const char c = m_buffer.at(i);
        if (c != '\n' && c != '\r')
            continue;
        QByteArray line = m_buffer.left(i);
        m_pendingCR = c == '\r';
        m_buffer.remove(0, i + 1);
        return line;
    }
    if (m_buffer.size() > maxLineBytes)
        m_lineTooLong = true;
    return std::nullopt;
}

QCoro::Task<Result<std::optional<QByteArray>>> Stream::nextLine()
{
    for (;;) {
        if (auto line = takeLine()) {
            if (line->isEmpty())
                continue;
            co_return std::optional<QByteArray>(std::move(*line));
        }
        if (m_lineTooLong) {
            abort();
            co_return errors::make(errors::lineTooLong,
                                   QStringLiteral("event-stream line too long"));
        }
        if (pullAvailable(maxLineBytes + 1))
            continue;
        if (!m_reply || m_reply->isFinished()) {
            if (!m_reply || loadingFailure(m_reply, m_cancel.isCancelled(), false))
                co_return failure();
            if (m_reply->bytesAvailable() > 0)
                continue;
            if (m_buffer.isEmpty())
                co_return std::optional<QByteArray>();
            QByteArray rest = std::exchange(m_buffer, {});
            co_return std::optional<QByteArray>(std::move(rest));
        }
        co_await NextSignal(m_watcher.data(), &ReplyWatcher::activity);
    }
}

QCoro::Task<Result<QByteArray>> Stream::readUpTo(qint64 limit)
{
    for (;;) {
        while (pullAvailable(limit)) {
        }
        if (m_buffer.size() >= limit)
            co_return m_buffer.left(limit);
        if (!m_reply || m_reply->isFinished()) {
            if (!m_reply || loadingFailure(m_reply, m_cancel.isCancelled(), false))
                co_return failure();
            co_return std::exchange(m_buffer, {});
        }
        co_await NextSignal(m_watcher.data(), &ReplyWatcher::activity);
    }
}

} // namespace pinora::http
