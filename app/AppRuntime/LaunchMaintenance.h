#pragma once

#include "ImageStore.h"
#include "ModelConfiguration.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>

class QThread;

namespace pinora {

// The one-time background pass after the store opens: wait, fill missing card previews
// in batches, then remove image files no card refers to, pausing between batches.
//
// It runs on a thread of its own with a container of its own on the store, because every
// batch takes the store's leases (the orphan clean-up waits up to 10 s for a sync round)
// and must never hold up the GUI. Failures are logged under "maintenance" and end that
// half of the pass; nothing is retried before the next launch.
//
// Over a store that began at this launch the clean-up is left out: such a store cannot know
// the cards of image files kept before it (a library whose store file was lost, emptied by
// a failed restore or a full disk), and those files are all that is left of them. The
// clean-up itself leaves alone an images folder that is not known to be the store's (see
// ImageOwnership).
class LaunchMaintenance final : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds startDelay{3000};
        std::chrono::milliseconds pause{20};
    };

    enum class OrphanCleanup { run, skip };

    LaunchMaintenance(ModelConfiguration configuration, ImageStore images, Timing timing,
                      OrphanCleanup orphanCleanup = OrphanCleanup::run, QObject* parent = nullptr);
    // Asks a running pass to stop at its next batch, wakes it from a pause, and waits for
    // the pass to end.
    ~LaunchMaintenance() override;

    void start();

signals:
    // After the pass, on the GUI thread; carries the counts (-1 for a half that failed).
    void finished(qint64 previewsFilled, qint64 cardsCleaned);
    // From the destructor: wakes the pass from the wait it is in.
    void stopRequested(QPrivateSignal);

private:
    const ModelConfiguration m_configuration;
    const ImageStore m_images;
    const Timing m_timing;
    const OrphanCleanup m_orphanCleanup;
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
    QThread* m_thread = nullptr;
};

} // namespace pinora
