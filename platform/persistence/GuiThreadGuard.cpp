#include "GuiThreadGuard.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace pinora::GuiThreadGuard {
namespace {

QMutex handlerLock;
Handler installed;
thread_local int allowances = 0;

QString callerStack()
{
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                         &std::free);
    QString out;
    // The first two frames are this function and checkBodyRead.
    for (int i = 2; i < count; ++i)
        out += QLatin1String("  ") +
               (symbols ? QString::fromLocal8Bit(symbols.get()[i]) : QStringLiteral("?")) +
               QLatin1Char('\n');
    return out;
}

} // namespace

void setHandler(Handler handler)
{
    QMutexLocker locked(&handlerLock);
    installed = std::move(handler);
}

void checkBodyRead(qsizetype bytes, const char* what)
{
    if (bytes <= largeBodyBytes || allowances > 0)
        return;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    Handler handler;
    {
        QMutexLocker locked(&handlerLock);
        handler = installed;
    }
    if (handler)
        handler(QStringLiteral("%1 of %2 bytes read on the GUI thread")
                    .arg(QLatin1String(what))
                    .arg(bytes),
                callerStack());
}

AllowLargeReads::AllowLargeReads()
{
    ++allowances;
}

AllowLargeReads::~AllowLargeReads()
{
    --allowances;
}

} // namespace pinora::GuiThreadGuard
