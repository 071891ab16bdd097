#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// File chores the shared-container types have in common: the program's own files are
// replaced in one step and read whole; removals never follow a symbolic link.
namespace pinora::LocalFiles {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so readers
// see the complete old file or the complete new one. Does not create the directory.
Status writeAtomically(const QString& path, const QByteArray& bytes);

// The whole content of the file at `path`, up to `limit` bytes; nothing when there is no
// such file. Read as SharedFile reads outside files, without blocking: every process of
// the user can write the container, so a FIFO or a device there must not hang the reader
// (who may hold a lock meanwhile), nor a huge file fill its memory. Something other than
// a regular file, or a file larger than `limit`, is the SharedFile error of that failure
// (see isTooLarge); any other failure is a posix error with the failing call's errno.
Result<std::optional<QByteArray>> readWhole(const QString& path, qint64 limit);

// Whether readWhole failed because the file is larger than its limit.
bool isTooLarge(const Error& error);

// The names directly inside `directory`, hidden ones included, in the order the file
// system gives them; nothing when the directory cannot be listed.
std::optional<QStringList> entryNames(const QString& directory);

// Whether a name directly inside `directory` satisfies `matches`; reading stops at the first
// that does, so a large folder is not read through to answer. False when the directory
// cannot be listed, or fails before such a name is reached.
bool anyEntry(const QString& directory, const std::function<bool(const QString&)>& matches);

// Removes the item at `path`, a directory with everything in it. A symbolic link is
// removed as a link: its target, and anything reached through a link inside the tree, is
// never touched. True when nothing is left at `path`, also when nothing was there.
bool removeTree(const QString& path);

// Whether anything, a dangling link included, exists at `path`.
bool itemExists(const QString& path);

} // namespace pinora::LocalFiles
