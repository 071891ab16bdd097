/*
 * Installs a Qt message handler that appends each message to one list shared by the process and
 * then passes it to the handler it replaced. Writers and readers take the same mutex, as messages
 * can come from several threads.
 */
#include "LogCapture.h"

#include "Log.h"

#include <QMutex>

namespace pinora::testing {

namespace {
QMutex mutex;
QStringList captured;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // This scope releases the mutex before the previous handler runs, so slow output there
        // does not hold up readers.
        QMutexLocker lock(&mutex);
        captured << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
    }
    if (previous)
        previous(type, context, message);
}
} // namespace

LogCapture::LogCapture()
{
    clear();
    previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
    previous = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mutex);
    return captured;
}

QStringList LogCapture::lines(const char* area) const
{
    const QString prefix = QString::fromLatin1(log::categoryName(area)) + QStringLiteral(": ");
    QStringList out;
    for (const QString& line : lines()) {
        if (line.startsWith(prefix))
            out << line.mid(prefix.size());
    }
    return out;
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}

} // namespace pinora::testing
