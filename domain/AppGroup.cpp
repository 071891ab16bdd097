#include "AppGroup.h"

#include "DefaultsSuites.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace pinora::AppGroup {

std::optional<QString> containerPath()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) {
        return std::nullopt;
    }
    const QString path = QDir(dataHome).absoluteFilePath(identifier);
    // Made by mkdir itself rather than QDir so the directory never exists, even briefly,
    // with wider permissions than the owner's.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    if (!QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    return path;
}

std::optional<QUrl> containerURL()
{
    const std::optional<QString> path = containerPath();
    if (!path) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(*path);
}

DefaultsSuite& defaults()
{
    return DefaultsSuites::appGroup();
}

} // namespace pinora::AppGroup
