#include "StoreUpgrade.h"

#include <QFileInfo>

#include <cmath>

namespace pinora::StoreUpgrade {

namespace {
// Measured with the program's own open on small file systems (tmpfs) holding the store and,
// as on a desktop of one partition, SQLite's temporary files, with libraries of large cards
// from 2 MB to 80 MB: the least free space with which the move and the compaction after it
// both succeed was 3.02 times the store plus 1.7 MB; the move leaves the old card pages in
// the file, and compacting needs 2.0 times the live pages (1.0 with the temporary files on
// another disk). Some room is added to both, and the move asks for what the compaction's
// own check will ask for once the file has grown by the bodies' copy.
constexpr double peakPerStoreByte = 3.2;
constexpr double compactionPeakPerLiveByte = 2.1;
constexpr qint64 peakFixedBytes = 2'000'000;
} // namespace

qint64 spaceNeeded(const Schema& schema, const ModelConfiguration& configuration)
{
    if (!awaits(schema, configuration))
        return 0;
    const qint64 store = QFileInfo(configuration.url).size() +
                         QFileInfo(configuration.url + QStringLiteral("-wal")).size();
    return qint64(std::ceil(double(store) * peakPerStoreByte)) + peakFixedBytes;
}

qint64 compactionSpaceNeeded(qint64 liveBytes)
{
    return qint64(std::ceil(double(liveBytes) * compactionPeakPerLiveByte)) + peakFixedBytes;
}

} // namespace pinora::StoreUpgrade
