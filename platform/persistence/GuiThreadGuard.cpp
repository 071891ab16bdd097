#include "GuiThreadGuard.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace pinora::GuiThreadGuard {
namespace {

QMutex handlerLock;
Handler installed;
Handler statementHandler;
// Read on every statement of every thread: a flag on its own, so that the program, which
// installs no handler, never takes the lock.
std::atomic<bool> statementsWatched{false};
thread_local int allowances = 0;
thread_local int statementAllowances = 0;

// The stack above the guard's own `skipped` frames.
QString callerStack(int skipped)
{
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                         &std::free);
    QString out;
    for (int i = skipped; i < count; ++i)
        out += QLatin1String("  ") +
               (symbols ? QString::fromLocal8Bit(symbols.get()[i]) : QStringLiteral("?")) +
               QLatin1Char('\n');
    return out;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

qint64 threadCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

Handler handlerOf(const Handler& which)
{
    QMutexLocker locked(&handlerLock);
    return which;
}

} // namespace

void setHandler(Handler handler)
{
    QMutexLocker locked(&handlerLock);
    installed = std::move(handler);
}

void checkBodyRead(qsizetype bytes, const char* what)
{
    if (bytes <= largeBodyBytes || allowances > 0 || !onMainThread())
        return;
    if (const Handler handler = handlerOf(installed))
        // Above this function: checkBodyRead itself and callerStack.
        handler(QStringLiteral("%1 of %2 bytes read on the GUI thread")
                    .arg(QLatin1String(what))
                    .arg(bytes),
                callerStack(2));
}

void setStatementHandler(Handler handler)
{
    QMutexLocker locked(&handlerLock);
    statementsWatched = bool(handler);
    statementHandler = std::move(handler);
}

StatementTimer::StatementTimer()
{
    if (statementsWatched.load(std::memory_order_relaxed) && allowances == 0 &&
        statementAllowances == 0 && onMainThread())
        m_startedNs = threadCpuNs();
}

void StatementTimer::finish(const char* sql) const
{
    if (m_startedNs < 0)
        return;
    const qint64 spentNs = threadCpuNs() - m_startedNs;
    if (spentNs <= std::chrono::nanoseconds(longStatement).count())
        return;
    if (const Handler handler = handlerOf(statementHandler))
        // Above this function: finish itself and callerStack.
        handler(QStringLiteral("a statement took %1 ms of the GUI thread's CPU time: %2")
                    .arg(double(spentNs) / 1e6, 0, 'f', 1)
                    .arg(QString::fromUtf8(sql).left(300)),
                callerStack(2));
}

AllowLargeReads::AllowLargeReads()
{
    ++allowances;
}

AllowLargeReads::~AllowLargeReads()
{
    --allowances;
}

AllowLongStatements::AllowLongStatements()
{
    ++statementAllowances;
}

AllowLongStatements::~AllowLongStatements()
{
    --statementAllowances;
}

} // namespace pinora::GuiThreadGuard
