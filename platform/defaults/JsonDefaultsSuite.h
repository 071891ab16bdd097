#pragma once

#include "DefaultsSuite.h"

#include <QMutex>

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <thread>

namespace pinora {

// A suite kept as one JSON file (see DefaultsJson), shared with other processes.
//
// Reads look at the file's identity (inode, size, times) and read it again only when
// another process has replaced it. Writes take an exclusive lock on "<file>.lock", read
// the file afresh, change the one key and replace the file atomically, so two processes
// writing different keys never lose each other's values. Other processes hear of the
// change through the cross-process signal `changedSignal`.
//
// A write waits for another writer's lock as long as that writer needs, up to
// `lockPatience`, and returns false when the lock does not come. The GUI thread never
// waits: when another writer holds the lock, a write made there is taken at once (read back
// and announced in this process) and written down by a thread of the suite's own as soon as
// the lock is free. Should that thread not get the lock either, the value goes back to the
// one stored, announced again, and the failure is logged: never kept only in memory.
class JsonDefaultsSuite final : public DefaultsSuite {
    Q_OBJECT
public:
    static inline const QString changedSignal =
        QStringLiteral("com.brackwell.Pinora.defaultsChanged");
    // Writers hold the lock for one small file replacement, which a busy disk can stretch
    // to seconds; a writer holding it this long is stuck.
    static constexpr std::chrono::milliseconds defaultLockPatience = std::chrono::seconds(30);

    explicit JsonDefaultsSuite(QString filePath, QObject* parent = nullptr,
                               std::chrono::milliseconds lockPatience = defaultLockPatience);
    // Waits for a write still on its way to the file.
    ~JsonDefaultsSuite() override;

    const QString& filePath() const { return m_path; }
    QVariant value(const QString& key) const override;

    // Returns once every write taken so far is on disk or has failed; for the end of the
    // program, whose last preference changes would otherwise go with it.
    void finishWrites();

    // Creates `path` and any missing parent with mode 0700.
    static bool makePrivateDirectory(const QString& path);

protected:
    bool write(const QString& key, const QVariant& value) override;

private:
    // Which file was read last: a replaced file has a new inode, a rewritten one new times.
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    std::optional<Stamp> currentStamp() const;
    // Reads the file again when it is not the one last read (or when forced); gives the
    // keys whose value changed since the last read. Called with m_mutex held.
    QStringList refreshLocked(bool force = false) const;
    void refreshAndAnnounce() const;
    void announceLater(const QStringList& keys) const;
    bool writeFileLocked(const QVariantMap& values) const;
    // Takes a write made on the GUI thread while another writer holds the lock.
    bool deferWrite(const QString& key, const QVariant& value);
    // The suite's writer thread: writes the deferred values down once it has the lock.
    void writeDeferred();

    const QString m_path;
    const std::chrono::milliseconds m_lockPatience;
    mutable QMutex m_mutex;
    // What this process reads: the file's values with the deferred ones over them.
    mutable QVariantMap m_values;
    mutable std::optional<Stamp> m_stamp;
    // Values taken but not written yet; an invalid QVariant is a removal.
    QVariantMap m_deferred;
    std::thread m_writer;
    bool m_writerBusy = false;
};

} // namespace pinora
