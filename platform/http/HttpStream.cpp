/*
 * Reads the body of a network reply on demand, as lines or as a bounded block, from coroutines
 * that sleep until the reply signals something. Both readers first use the bytes the splitter
 * holds, then pull more from the reply, and only then check for its end or wait. After a wait they
 * test whether the stream still exists before they touch a member. Cancelling aborts the reply,
 * which wakes the waiting read through the same signal.
 */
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
    // The callback holds a guarded watcher instead of the stream, so a cancellation that comes
    // after the reply is gone does nothing. invokeMethod runs the abort on the watcher's thread.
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
    *m_destroyed = true;
    if (m_reply) {
        if (!m_reply->isFinished())
            m_reply->abort();
        // A read waiting on the watcher is woken from the event loop before the reply and
        // its watcher go, finds the stream destroyed and ends.
        if (m_watcher)
            emit m_watcher->activity();
        m_reply->deleteLater();
    }
}

QCoro::Task<bool> Stream::nextActivity()
{
    // The coroutine keeps its own share of the flag, since the members may be gone by the time it
    // resumes.
    const std::shared_ptr<const bool> destroyed = m_destroyed;
    NextSignal activity(m_watcher.data(), &ReplyWatcher::activity);
    co_await activity;
    co_return !*destroyed;
}

Error Stream::closed()
{
    return errors::make(errors::cancelled, QStringLiteral("cancelled"));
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
        // A finished reply with no HTTP status and no failure still counts as a head: isHttp() is
        // then false and status() is -1.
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
        auto activity = nextActivity();
        if (!co_await activity)
            co_return closed();
    }
}

Error Stream::failure() const
{
    if (!m_reply)
        return closed();
    if (auto error = loadingFailure(m_reply, m_cancel.isCancelled(), false, m_receivedBytes))
        return *error;
    return errors::make(QNetworkReply::UnknownNetworkError, QStringLiteral("reading failed"));
}

bool Stream::pullAvailable(qint64 limit)
{
    // The limit includes bytes already pending: with 65,000 held and a limit of 65,537, at most
    // 537 more are read.
    const qint64 room = limit - m_lines.pending().size();
    if (!m_reply || room <= 0 || m_reply->bytesAvailable() <= 0)
        return false;
    const QByteArray chunk = m_reply->read(room);
    m_lines.append(chunk);
    m_receivedBytes += chunk.size();
    return !chunk.isEmpty();
}

QCoro::Task<Result<std::optional<QByteArray>>> Stream::nextLine()
{
    for (;;) {
        if (auto line = m_lines.take()) {
            if (line->isEmpty())
                continue;
            co_return std::optional<QByteArray>(std::move(*line));
        }
        if (m_lines.pending().size() > maxLineBytes) {
            abort();
            co_return errors::make(errors::lineTooLong,
                                   QStringLiteral("event-stream line too long"));
        }
        // The one byte above the cap leaves room for a terminator: after 65,536 bytes without one,
        // the next either ends the line or makes it too long.
        if (pullAvailable(maxLineBytes + 1))
            continue;
        if (!m_reply || m_reply->isFinished()) {
            if (!m_reply || loadingFailure(m_reply, m_cancel.isCancelled(), false, m_receivedBytes))
                co_return failure();
            // A failed reply never gets here, so an unterminated tail is handed out as a line only
            // when the body ended properly.
            if (m_lines.pending().isEmpty())
                co_return std::optional<QByteArray>();
            co_return std::optional<QByteArray>(m_lines.takeRest());
        }
        auto activity = nextActivity();
        if (!co_await activity)
            co_return closed();
    }
}

QCoro::Task<Result<QByteArray>> Stream::readUpTo(qint64 limit)
{
    for (;;) {
        while (pullAvailable(limit)) {
        }
        // This returns a copy and leaves the bytes pending, so a later read sees them again. A
        // limit of 0 gives an empty array without waiting.
        if (m_lines.pending().size() >= limit)
            co_return m_lines.pending().first(limit).toByteArray();
        if (!m_reply || m_reply->isFinished()) {
            if (!m_reply || loadingFailure(m_reply, m_cancel.isCancelled(), false, m_receivedBytes))
                co_return failure();
            co_return m_lines.takeRest();
        }
        auto activity = nextActivity();
        if (!co_await activity)
            co_return closed();
    }
}

} // namespace pinora::http
