#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace pinora::testing {

// A file system of its own, of a given size, in a new folder: a tmpfs mounted there (the
// tests run as root). Running out of room on it is the real thing: statvfs tells its free
// space, writes past it fail with ENOSPC, and SQLite says "database or disk is full".
// `skipReason` is set where the machine refuses the mount.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes) : m_dir(makeTempDir(QStringLiteral("small-disk")))
    {
        if (::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", 0,
                    sizeOption(bytes).constData()) != 0) {
            skipReason = QStringLiteral("no tmpfs can be mounted here (%1); a file-size "
                                        "limit would not show in the free space the program "
                                        "reads")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        useForSqliteTemporaryFiles(false);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return m_mounted; }
    const QString& dir() const { return m_dir; }

    qint64 free() const
    {
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(m_dir).constData(), &disk) != 0)
            return -1;
        return qint64(disk.f_bavail) * qint64(disk.f_frsize);
    }

    // Grows or shrinks the file system, keeping what it holds.
    bool resize(qint64 bytes)
    {
        return ::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", MS_REMOUNT,
                       sizeOption(bytes).constData()) == 0;
    }

    // Takes up room with a file of its own until `leave` bytes are free.
    bool fillLeaving(qint64 leave)
    {
        // Whole pages, so that the disk keeps at least `leave`.
        const qint64 more = (free() - leave) / 4096 * 4096;
        if (more <= 0)
            return true;
        const int fd = ::open(QFile::encodeName(m_dir + QStringLiteral("/filler-") +
                                                QString::number(++m_fillers))
                                  .constData(),
                              O_CREAT | O_WRONLY, 0600);
        if (fd < 0)
            return false;
        const bool taken = ::posix_fallocate(fd, 0, more) == 0;
        ::close(fd);
        return taken;
    }

    // Gives back the room the fillers took.
    void emptyFillers()
    {
        for (; m_fillers > 0; --m_fillers)
            QFile::remove(m_dir + QStringLiteral("/filler-") + QString::number(m_fillers));
    }

    // SQLite's temporary files go where the store is, as on a desktop of one partition.
    // SQLite reads this setting when it makes a temporary file; it is set and cleared only
    // while no statement of the test's runs.
    void useForSqliteTemporaryFiles(bool use)
    {
        sqlite3_free(sqlite3_temp_directory);
        sqlite3_temp_directory =
            use ? sqlite3_mprintf("%s", QFile::encodeName(m_dir).constData()) : nullptr;
    }

    std::optional<QString> skipReason;

private:
    static QByteArray sizeOption(qint64 bytes)
    {
        return "size=" + QByteArray::number((bytes + 4095) / 4096 * 4096);
    }

    QString m_dir;
    bool m_mounted = false;
    int m_fillers = 0;
};

} // namespace pinora::testing
