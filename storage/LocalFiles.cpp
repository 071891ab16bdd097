/*
 * Reads, replaces, lists and removes files for the rest of the program, mixing Qt's file classes
 * with POSIX directory calls. Removal is a recursion between `removeAt`, which decides by type,
 * and `removeContents`, which empties a directory through its descriptor. Both work relative to an
 * open parent directory, so a path is not resolved again at each level. An item that has already
 * vanished counts as removed, so concurrent removals do not make each other fail.
 */
#include "LocalFiles.h"

#include "SharedFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pinora::LocalFiles {
namespace {

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool removeAt(int parent, const char* name);

// Empties the directory `name` inside `parent`, opened without following a link, so a
// link swapped in after the type check makes the open fail instead of leading elsewhere.
bool removeContents(int parent, const char* name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    // From here `dir` owns `fd` and closes it; only when this call fails is it closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    bool removedAll = true;
    // `readdir` returns null both at the end and on failure; only `errno` tells them apart, so it
    // is cleared before each call.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // `removeAt` stands on the left of `&&` so that it still runs after an earlier failure:
        // one stubborn entry does not keep the others.
        if (!isDotOrDotDot(entry->d_name))
            removedAll = removeAt(::dirfd(dir), entry->d_name) && removedAll;
        errno = 0;
    }
    if (errno != 0)
        removedAll = false;
    ::closedir(dir);
    return removedAll;
}

bool removeAt(int parent, const char* name)
{
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    const bool emptied = removeContents(parent, name);
    // The directory's own removal is tried even when emptying it reported a failure, but the
    // result is then false all the same.
    return (::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && emptied;
}

} // namespace

Status writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return posixError(EIO, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString message = file.errorString();
        // Drops the temporary file, so a short write leaves the old file at `path` as it was.
        file.cancelWriting();
        return posixError(EIO, message);
    }
    if (!file.commit())
        return posixError(EIO, file.errorString());
    return {};
}

Result<std::optional<QByteArray>> readWhole(const QString& path, qint64 limit)
{
    auto read = SharedFile::readBoundedAt(path, limit);
    if (read)
        return std::move(read).value();
    const SharedFile::PathReadFailure& failure = read.error();
    switch (failure.kind) {
    // An empty file is a success with zero bytes, distinct from the empty optional that stands for
    // no file.
    case SharedFile::BoundedReadFailure::empty:
        return std::optional<QByteArray>(QByteArray());
    case SharedFile::BoundedReadFailure::unreadable:
        return posixError(failure.error != 0 ? failure.error : EIO);
    case SharedFile::BoundedReadFailure::notARegularFile:
    case SharedFile::BoundedReadFailure::tooLarge:
        break;
    }
    return SharedFile::toError(failure.kind);
}

bool isTooLarge(const Error& error)
{
    return error == SharedFile::toError(SharedFile::BoundedReadFailure::tooLarge);
}

std::optional<QStringList> entryNames(const QString& directory)
{
    DIR* dir = ::opendir(QFile::encodeName(directory).constData());
    if (dir == nullptr)
        return std::nullopt;
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isDotOrDotDot(entry->d_name))
            names.append(QFile::decodeName(entry->d_name));
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(dir);
    // A listing cut short by an error is dropped whole rather than passed off as complete.
    if (failed)
        return std::nullopt;
    return names;
}

bool anyEntry(const QString& directory, const std::function<bool(const QString&)>& matches)
{
    DIR* dir = ::opendir(QFile::encodeName(directory).constData());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isDotOrDotDot(entry->d_name) && matches(QFile::decodeName(entry->d_name))) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

bool removeTree(const QString& path)
{
    // "link/" would name the link's target; the link itself is what goes.
    QString item = path;
    // "link//" becomes "link", while "/" alone stays as it is.
    while (item.size() > 1 && item.endsWith(QLatin1Char('/')))
        item.chop(1);
    const QByteArray name = QFile::encodeName(item);
    return removeAt(AT_FDCWD, name.constData());
}

bool itemExists(const QString& path)
{
    struct stat status {};
    // `lstat` looks at a link itself, so one whose target is missing still counts.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

} // namespace pinora::LocalFiles
