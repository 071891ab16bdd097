#pragma once

#include "DefaultsSuite.h"

#include <QMutex>

#include <optional>
#include <sys/types.h>

namespace pinora {

// A suite kept as one JSON file (see DefaultsJson), shared with other processes.
//
// Reads look at the file's identity (inode, size, times) and read it again only when
// another process has replaced it. Writes take an exclusive lock on "<file>.lock", read
// the file afresh, change the one key and replace the file atomically, so two processes
// writing different keys never lose each other's values. Other processes hear of the
// change through the cross-process signal `changedSignal`.
class JsonDefaultsSuite final : public DefaultsSuite {
    Q_OBJECT
public:
    static inline const QString changedSignal =
        QStringLiteral("com.brackwell.Pinora.defaultsChanged");

    explicit JsonDefaultsSuite(QString filePath, QObject* parent = nullptr);

    const QString& filePath() const { return m_path; }
    QVariant value(const QString& key) const override;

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

    const QString m_path;
    mutable QMutex m_mutex;
    mutable QVariantMap m_values;
    mutable std::optional<Stamp> m_stamp;
};

} // namespace pinora
