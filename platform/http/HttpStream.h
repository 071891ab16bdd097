#pragma once

#include "CancellationToken.h"
#include "HttpTypes.h"
#include "LineSplitter.h"
#include "Result.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QNetworkReply;

namespace pinora::http {

// Turns the reply's readiness signals into one, so a coroutine can wait on it.
class ReplyWatcher : public QObject {
    Q_OBJECT
public:
    explicit ReplyWatcher(QNetworkReply* reply);
signals:
    void activity();
};

// The body of an answer read piece by piece. Reads are pulled by the caller and the
// reply's own buffer is bounded, so a server that sends faster than we consume, or
// sends one endless line, cannot make us hold more than the caps below.
class Stream {
public:
    static constexpr qint64 readBufferBytes = 64 * 1024;
    static constexpr qint64 maxLineBytes = 64 * 1024;

    Stream(QNetworkReply* reply, CancellationToken cancel);
    // Destroying the stream stops reading; a read still waiting on it ends as cancelled
    // from the event loop, without touching the destroyed stream.
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // The head of the answer.
    bool isHttp() const { return m_isHttp; }
    int status() const { return m_status; }

    // Waits until the head is in or the reply ended; an error when it ended without one.
    QCoro::Task<Status> waitForHead();

    // The next line without its terminator ("\n", "\r\n" or "\r"); empty lines are
    // skipped. Nothing when the body has ended; an error when reading failed or a
    // line grew past maxLineBytes.
    QCoro::Task<Result<std::optional<QByteArray>>> nextLine();

    // Reads until the body ends or `limit` bytes are in, whichever comes first.
    QCoro::Task<Result<QByteArray>> readUpTo(qint64 limit);

    void abort();

private:
    // Waits for the reply's next sign of life; false when the stream was destroyed
    // meanwhile, and the caller must then return without touching it.
    QCoro::Task<bool> nextActivity();
    static Error closed();
    bool pullAvailable(qint64 limit);
    Error failure() const;
    void readHead();

    QPointer<QNetworkReply> m_reply;
    QPointer<ReplyWatcher> m_watcher;
    std::shared_ptr<bool> m_destroyed = std::make_shared<bool>(false);
    CancellationToken m_cancel;
    CancellationToken::Registration m_registration;
    LineSplitter m_lines;
    qint64 m_receivedBytes = 0;
    bool m_isHttp = false;
    int m_status = -1;
    bool m_headIn = false;
};

} // namespace pinora::http
