#pragma once

#include <QFuture>
#include <QString>
#include <QUuid>

// Where shared and exported cards are written as files before they are handed on.
//
// Share files live in the program's own temporary directory, private to the user (0700)
// under $XDG_RUNTIME_DIR, or under the user's cache directory when there is none; never
// in the world-shared /tmp, where others could read them or plant names in their way.
// Under it lies `root`, one directory per share named by its UUID. Creating the share
// directories and their files is the writer's task.
namespace pinora::ShareExports {

// The program's private temporary directory, made with mode 0700 when missing.
QString temporaryDirectory();

// The private temporary directory, then "share-exports". `root` itself is not created.
QString root();

// `base` with the share's upper-case UUID text appended. Nothing is created.
QString directory(const QUuid& shareID, const QString& base);

// Removes `base` with everything in it, ignoring failure, then starts the stale sweep in
// the background and returns without waiting for it; the future tells when it is done.
QFuture<void> removeAll(const QString& base);

// Removes every item named "share-" followed by a UUID directly inside the private
// temporary directory, as files or directories, whatever their age. Links are removed,
// never followed; nothing outside the directory is ever touched.
void sweepStaleItems();

} // namespace pinora::ShareExports
