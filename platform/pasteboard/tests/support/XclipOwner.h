#pragma once

#include "AwaitTask.h"
#include "Pasteboard.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace pinora::testing {

// Waits, serving our own clipboard meanwhile, until the condition holds or `ms` pass;
// gives the condition.
template <typename Condition> bool spinUntil(Condition condition, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Serves events until `board`'s change count has stopped moving: the loss of an earlier
// owner can still be on its way, and a read that races it fails as "changed".
inline void settle(Pasteboard& board)
{
    for (int round = 0; round < 20; ++round) {
        const qint64 seen = board.changeCount();
        QDeadlineTimer quiet(150);
        while (!quiet.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (board.changeCount() == seen)
            break;
    }
}

// Waits until `board` sees another owner (its count moved past `before` and it lists
// items), then until the count has settled.
inline void waitForOwner(Pasteboard& board, qint64 before)
{
    spinUntil([&] {
        auto listing = board.itemTypes();
        const auto types = await(std::move(listing));
        return board.changeCount() != before && types.ok() && !types->isEmpty();
    });
    settle(board);
}

// xclip as another program owning the clipboard with one target, for as long as the
// object lives.
class XclipOwner {
public:
    XclipOwner(Pasteboard& board, const QString& target, const QByteArray& bytes)
    {
        const qint64 before = board.changeCount();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("xclip", {"-selection", "clipboard", "-quiet", "-t", target, "-i"});
        m_process.waitForStarted();
        m_process.write(bytes);
        m_process.closeWriteChannel();
        waitForOwner(board, before);
    }
    ~XclipOwner()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    XclipOwner(const XclipOwner&) = delete;
    XclipOwner& operator=(const XclipOwner&) = delete;

private:
    QProcess m_process;
};

// What xclip reads from our clipboard for one target (we serve while it reads).
inline QByteArray xclipRead(const QString& target)
{
    QProcess process;
    process.start("xclip", {"-o", "-selection", "clipboard", "-t", target});
    process.waitForStarted();
    spinUntil([&] { return process.state() == QProcess::NotRunning; });
    return process.readAllStandardOutput();
}

} // namespace pinora::testing
