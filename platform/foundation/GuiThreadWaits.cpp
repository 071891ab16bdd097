/*
 * Reports a wait that is about to happen on the application's main thread, together with a
 * readable stack. check asks the cheap questions first (the thread's allowances, the handler, the
 * thread) and pays for the stack walk last. The handler is shared by all threads under a mutex,
 * while allowances count only for the thread that made them.
 */
#include "GuiThreadWaits.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace pinora::GuiThreadWaits {
namespace {

std::mutex handlerMutex;
// A count, so AllowWaits objects can nest: when the inner one ends, 2 becomes 1 and waits stay
// allowed.
thread_local int allowances = 0;

Handler& installed()
{
    static Handler handler;
    return handler;
}

// "binary(mangled+0x1f) [0x...]" with the mangled name made readable.
QString readableFrame(const char* frame)
{
    QString line = QString::fromLocal8Bit(frame);
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
    // A frame without a symbol name, such as "binary(+0x1f)", has plus equal to open + 1 and is
    // kept as it is.
    if (open < 0 || plus <= open + 1)
        return line;
    const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !name)
        return line;
    return line.left(open + 1) + QString::fromLocal8Bit(name.get()) + line.mid(plus);
}

QString callerStack()
{
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                         &std::free);
    if (!symbols)
        return {};
    QStringList lines;
    // The first two frames are this file's own.
    for (int i = 2; i < count; ++i)
        lines.append(readableFrame(symbols.get()[i]));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void setHandler(Handler handler)
{
    const std::lock_guard lock(handlerMutex);
    installed() = std::move(handler);
}

AllowWaits::AllowWaits()
{
    ++allowances;
}

AllowWaits::~AllowWaits()
{
    --allowances;
}

void check(const char* what)
{
    if (allowances > 0)
        return;
    // Copied so that the handler runs without the mutex held; one that called setHandler would
    // otherwise lock it twice.
    Handler handler;
    {
        const std::lock_guard lock(handlerMutex);
        handler = installed();
    }
    if (!handler)
        return;
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    handler(QString::fromUtf8(what), callerStack());
}

} // namespace pinora::GuiThreadWaits
