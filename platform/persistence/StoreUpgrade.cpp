#include "StoreUpgrade.h"

#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

#include <cmath>

namespace pinora::StoreUpgrade {

namespace {
// Measured on libraries of large cards: the log holds the bodies and the slimmer card table
// while the old records still stand, and compacting afterwards writes the store once more.
constexpr double peakPerStoreByte = 2.2;
} // namespace

qint64 spaceNeeded(const ModelConfiguration& configuration)
{
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty())
        return 0;
    const qint64 store = QFileInfo(configuration.url).size() +
                         QFileInfo(configuration.url + QStringLiteral("-wal")).size();
    return qint64(std::ceil(double(store) * peakPerStoreByte));
}

std::optional<qint64> freeSpace(const QString& folder)
{
    struct statvfs disk {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return std::nullopt;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

} // namespace pinora::StoreUpgrade
