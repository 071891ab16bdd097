#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace pinora {

// Tells when the card store on disk changed, for a widget that cannot count on the reload
// signal (no session bus) and that should follow a paste within a second. Watches the
// store file, its "-wal" and their directory, so a store that appears later is seen too.
//
// A change is reported at most once per `interval`, and only when the files really differ
// from the last report: the widget's own reads open the store and may create and remove
// an empty "-wal", which must not make it read again and again.
class StoreChangeWatch : public QObject {
    Q_OBJECT
public:
    // What the watch compares: size and modification time of the store and its "-wal"
    // (an empty or missing "-wal" counts as none).
    struct Signature {
        std::int64_t storeSize = -1;
        std::int64_t storeTime = 0;
        std::int64_t walSize = 0;
        std::int64_t walTime = 0;

        friend bool operator==(const Signature&, const Signature&) = default;
    };
    static Signature signature(const QString& storePath);

    StoreChangeWatch(QString storePath, std::chrono::milliseconds interval,
                     QObject* parent = nullptr);

signals:
    void changed();

private:
    void noticed();
    void check();
    // Stats the files on a worker thread and reports a difference.
    QCoro::Task<void> compare();
    void watchFiles();

    const QString m_storePath;
    QFileSystemWatcher m_watcher;
    QTimer m_throttle;
    Signature m_last;
};

} // namespace pinora
