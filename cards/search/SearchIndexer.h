#pragma once

#include "ModelConfiguration.h"

#include <QLocale>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace pinora {

// Keeps the store's search data up to date in the background: installs it in a library
// that has none yet (queueing every card), then folds and indexes queued cards in short
// batches on a thread and connection of its own, so the GUI thread never waits for it
// beyond one short write transaction. The queue lives in the store, so a build that is
// cut short (the program quits) goes on where it stopped at the next start.
//
// It works again whenever a save of this process touches cards, whenever another process
// announces a library change, and on wake().
class SearchIndexer : public QObject {
    Q_OBJECT
public:
    explicit SearchIndexer(ModelConfiguration configuration, QLocale locale = QLocale::system(),
                           QObject* parent = nullptr);
    ~SearchIndexer() override;

    // Starts working and following saves and library changes.
    void start();
    void wake();

    bool isWorking() const { return m_working; }

signals:
    // The queue was found empty (or the store could not be indexed; the log says why).
    void idle();

private:
    struct Worker;
    void run();

    QThreadPool m_pool;
    std::shared_ptr<Worker> m_worker;
    bool m_working = false;
    bool m_wanted = false;
};

} // namespace pinora
