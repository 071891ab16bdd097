#pragma once

#include "ModelContext.h"
#include "SaveNotifications.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QThread>

namespace pinora::testing {

// While it lives, notes the thread of every save made through another context than
// `ignored` (the test's own; none when null), so that a test can show that a write was
// saved off the GUI thread.
class SaveThreads {
public:
    explicit SaveThreads(const ModelContext* ignored)
    {
        m_watch = QObject::connect(
            &SaveNotifications::instance(), &SaveNotifications::didSave,
            &SaveNotifications::instance(),
            [this, ignored](ModelContext* saving, const SavedChanges&) {
                if (saving == ignored)
                    return;
                QMutexLocker locked(&m_mutex);
                m_threads.append(QThread::currentThread());
            },
            Qt::DirectConnection);
    }
    ~SaveThreads() { QObject::disconnect(m_watch); }
    SaveThreads(const SaveThreads&) = delete;
    SaveThreads& operator=(const SaveThreads&) = delete;

    // How many such saves ran on the GUI thread; -1 when there was none at all.
    int onGuiThread() const
    {
        QMutexLocker locked(&m_mutex);
        if (m_threads.isEmpty())
            return -1;
        return int(m_threads.count(QCoreApplication::instance()->thread()));
    }

private:
    mutable QMutex m_mutex;
    QList<QThread*> m_threads;
    QMetaObject::Connection m_watch;
};

} // namespace pinora::testing
