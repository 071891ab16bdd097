/*
 * Hands a local file to the desktop in two ways: opening it in its default application, or asking
 * the file manager to select it. Opening goes through a type check first, and a file that fails it
 * yields an error without the opener being called. Showing makes no such check: it sends the
 * file's URI over D-Bus and is a coroutine that waits for the reply. Both report failures under
 * the same error domain.
 */
#include "DesktopShare.h"

#include "Log.h"
#include "NextSignal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>

#include <memory>

namespace pinora::DesktopShare {

namespace {

// Types that run something when "opened": programs, libraries, scripts, desktop entries,
// installers and the like. A type counts when it is one of these or descends from one.
const QStringList& runnableTypes()
{
    static const QStringList types = {
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-pie-executable"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-deb"),
        QStringLiteral("application/x-rpm"),
        QStringLiteral("application/x-perl"),
        QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),
        QStringLiteral("application/x-ruby"),
        QStringLiteral("application/javascript"),
        QStringLiteral("application/x-php"),
        QStringLiteral("text/x-tcl"),
        QStringLiteral("application/x-csh"),
        QStringLiteral("application/x-powershell"),
        QStringLiteral("text/x-script"),
    };
    return types;
}

bool isRunnable(const QMimeType& type)
{
    if (!type.isValid())
        return false;
    for (const QString& runnable : runnableTypes())
        if (type.inherits(runnable))
            return true;
    return false;
}

Error error(Code code, const QString& message)
{
    return Error{domain, code, message};
}

} // namespace

bool mayOpenByType(const QString& path)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link to a regular file needs its own test; a missing path or a
    // directory already fails isFile().
    if (!info.isFile() || info.isSymLink() || info.isExecutable())
        return false;
    const QMimeDatabase types;
    // Either lookup is enough to refuse. A file run.sh holding "echo hi" is caught by its name,
    // while a file named Pinora that begins with #!/bin/sh has no extension and is caught by its
    // content.
    return !isRunnable(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension)) &&
           !isRunnable(types.mimeTypeForFile(path, QMimeDatabase::MatchContent));
}

Status openWithDefaultApplication(const QString& path, const Opener& open)
{
    if (!mayOpenByType(path))
        return error(runnable, QStringLiteral("not opened: the file could run as a program"));
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = open ? open(url) : QDesktopServices::openUrl(url);
    if (!opened)
        return error(refused, QStringLiteral("no application opened the file"));
    return {};
}

QCoro::Task<Status> showInFolder(QString path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes URIs, so a space in the name travels as %20; the second argument is a
    // startup id, left empty.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(
        QDBusConnection::sessionBus().asyncCall(call, 5000));
    // A call that has already completed, such as one that failed at once, is not waited for.
    // Otherwise the 5000 ms timeout on the call bounds the wait.
    if (!watcher->isFinished()) {
        http::NextSignal finished(watcher.get(), &QDBusPendingCallWatcher::finished);
        co_await finished;
    }
    if (watcher->isError()) {
        qCWarning(log::share) << "show in folder refused:" << watcher->error().name();
        co_return error(refused, watcher->error().message());
    }
    co_return Status{};
}

} // namespace pinora::DesktopShare
