#include "LaunchMaintenance.h"

#include "ClipStore.h"
#include "ImageOrphanCleanup.h"
#include "Log.h"
#include "LogFormat.h"
#include "ModelContext.h"
#include "PreviewBackfill.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QThread>

#include <qcoro/qcorotimer.h>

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

QCoro::Task<Outcome> runPass(ModelConfiguration configuration, ImageStore images,
                             LaunchMaintenance::Timing timing,
                             LaunchMaintenance::OrphanCleanup orphanCleanup,
                             std::shared_ptr<std::atomic_bool> cancelled)
{
    Outcome outcome;
    auto sleep = QCoro::sleepFor(timing.startDelay);
    co_await sleep;
    if (*cancelled)
        co_return outcome;
    auto container = ClipStore::makeContainer(configuration);
    if (!container) {
        qCCritical(log::maintenance(), "preview backfill failed [%s]",
                   qUtf8Printable(LogFormat::errorText(container.error())));
        co_return outcome;
    }
    ModelContext context(*container);
    const auto pause = [ms = timing.pause]() -> QCoro::Task<> {
        auto wait = QCoro::sleepFor(ms);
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
    *m_cancelled = true;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void LaunchMaintenance::start()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("launch-maintenance"));
    // Lives on the worker thread: the pass and its timers run in that thread's event loop.
    auto* anchor = new QObject;
    anchor->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, anchor, &QObject::deleteLater);
    QPointer<LaunchMaintenance> self(this);
    QThread* thread = m_thread;
    QObject::connect(m_thread, &QThread::started, anchor,
                     [anchor, self, thread, configuration = m_configuration, images = m_images,
                      timing = m_timing, orphanCleanup = m_orphanCleanup, cancelled = m_cancelled] {
                         [](QObject* anchor, QPointer<LaunchMaintenance> self, QThread* thread,
                            ModelConfiguration configuration, ImageStore images, Timing timing,
                            OrphanCleanup orphanCleanup,
                            std::shared_ptr<std::atomic_bool> cancelled) -> QCoro::Task<void> {
                             auto pass =
                                 runPass(configuration, images, timing, orphanCleanup, cancelled);
                             const Outcome outcome = co_await pass;
                             Q_UNUSED(anchor);
                             QMetaObject::invokeMethod(
                                 QCoreApplication::instance(),
                                 [self, outcome] {
                                     if (self)
                                         emit self->finished(outcome.previews, outcome.cleaned);
                                 },
                                 Qt::QueuedConnection);
                             thread->quit();
                         }(anchor, self, thread, configuration, images, timing, orphanCleanup,
                           cancelled);
                     });
    m_thread->start(QThread::LowPriority);
}

} // namespace pinora
