#include "LaunchMaintenance.h"

#include "ClipStore.h"
#include "ImageOrphanCleanup.h"
#include "Log.h"
#include "LogFormat.h"
#include "ModelContext.h"
#include "NextSignal.h"
#include "PreviewBackfill.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace pinora {

namespace {

// Logs one half of the pass: the failure with its code, or a count above zero. Gives the
// count, or -1 after a failure.
qint64 logged(const Result<qint64>& result, const char* done, const char* failed)
{
    if (!result) {
        qCCritical(log::maintenance(), "%s failed [%s]", failed,
                   qUtf8Printable(LogFormat::errorText(result.error())));
        return -1;
    }
    if (*result > 0)
        qCInfo(log::maintenance(), done, static_cast<long long>(*result));
    return *result;
}

struct Outcome {
    qint64 previews = -1;
    qint64 cleaned = -1;
};

// The pass's waits, on its thread: one timer, since the pass waits for one thing at a time.
// Once the pass is cancelled no wait starts, and stop() ends the one under way, so that a
// pass told to stop runs to its end (closing its store connection and ending its
// coroutines) instead of staying suspended on a thread that has stopped.
QCoro::Task<> sleepFor(QTimer* clock, std::chrono::milliseconds duration,
                       std::shared_ptr<std::atomic_bool> cancelled)
{
    if (*cancelled)
        co_return;
    clock->start(duration);
    http::NextSignal timeout(clock, &QTimer::timeout);
    co_await timeout;
}

QCoro::Task<Outcome> runPass(ModelConfiguration configuration, ImageStore images,
                             LaunchMaintenance::Timing timing,
                             LaunchMaintenance::OrphanCleanup orphanCleanup, QTimer* clock,
                             std::shared_ptr<std::atomic_bool> cancelled)
{
    Outcome outcome;
    auto sleep = sleepFor(clock, timing.startDelay, cancelled);
    co_await sleep;
    if (*cancelled)
        co_return outcome;
    auto container = ClipStore::openContainer(configuration);
    if (!container) {
        qCCritical(log::maintenance(), "preview backfill failed [%s]",
                   qUtf8Printable(LogFormat::errorText(container.error())));
        co_return outcome;
    }
    ModelContext context(*container);
    const auto pause = [clock, ms = timing.pause, cancelled]() -> QCoro::Task<> {
        auto wait = sleepFor(clock, ms, cancelled);
        co_await wait;
    };
    const auto isCancelled = [cancelled] { return cancelled->load(); };

    auto backfill =
        ClipPreviewBackfill::run(context, ClipPreviewBackfill::batchSize, pause, isCancelled);
    Result<qint64> filled = co_await backfill;
    outcome.previews = logged(filled, "preview backfill updated %lld clips", "preview backfill");
    if (orphanCleanup == LaunchMaintenance::OrphanCleanup::skip) {
        outcome.cleaned = 0;
        co_return outcome;
    }

    auto cleanup = ImageOrphanCleanup::run(images, context, QDateTime::currentDateTimeUtc(),
                                           ImageOrphanCleanup::batchSize, pause, isCancelled);
    Result<qint64> cleaned = co_await cleanup;
    outcome.cleaned = logged(cleaned, "orphan image cleanup removed files for %lld clips",
                             "orphan image cleanup");
    co_return outcome;
}

} // namespace

LaunchMaintenance::LaunchMaintenance(ModelConfiguration configuration, ImageStore images,
                                     Timing timing, OrphanCleanup orphanCleanup, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_images(std::move(images)),
      m_timing(timing), m_orphanCleanup(orphanCleanup)
{
}

LaunchMaintenance::~LaunchMaintenance()
{
    if (!m_thread)
        return;
    // The pass ends its thread itself once it has seen the stop.
    *m_cancelled = true;
    emit stopRequested(QPrivateSignal());
    m_thread->wait();
    delete m_thread;
}

void LaunchMaintenance::start()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("launch-maintenance"));
    // Lives on the worker thread: the pass and its waits run in that thread's event loop.
    auto* clock = new QTimer;
    clock->setSingleShot(true);
    clock->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, clock, &QObject::deleteLater);
    QObject::connect(this, &LaunchMaintenance::stopRequested, clock, [clock] {
        if (clock->isActive())
            clock->start(0);
    });
    QPointer<LaunchMaintenance> self(this);
    QThread* thread = m_thread;
    QObject::connect(m_thread, &QThread::started, clock,
                     [clock, self, thread, configuration = m_configuration, images = m_images,
                      timing = m_timing, orphanCleanup = m_orphanCleanup, cancelled = m_cancelled] {
                         [](QTimer* clock, QPointer<LaunchMaintenance> self, QThread* thread,
                            ModelConfiguration configuration, ImageStore images, Timing timing,
                            OrphanCleanup orphanCleanup,
                            std::shared_ptr<std::atomic_bool> cancelled) -> QCoro::Task<void> {
                             auto pass = runPass(configuration, images, timing, orphanCleanup,
                                                 clock, cancelled);
                             const Outcome outcome = co_await pass;
                             QMetaObject::invokeMethod(
                                 QCoreApplication::instance(),
                                 [self, outcome] {
                                     if (self)
                                         emit self->finished(outcome.previews, outcome.cleaned);
                                 },
                                 Qt::QueuedConnection);
                             thread->quit();
                         }(clock, self, thread, configuration, images, timing, orphanCleanup,
                           cancelled);
                     });
    m_thread->start(QThread::LowPriority);
}

} // namespace pinora
