/*
 * Turns one statvfs call into free bytes.
 */
#include "DiskSpace.h"

#include <QFile>

#include <sys/statvfs.h>

namespace pinora::DiskSpace {

std::optional<qint64> available(const QString& folder)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return std::nullopt;
    // f_bavail excludes root's reserved blocks and counts in f_frsize units.
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

} // namespace pinora::DiskSpace
