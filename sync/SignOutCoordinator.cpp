#include "SignOutCoordinator.h"

#include "ClipCard.h"
#include "Folder.h"
#include "LeaseWait.h"
#include "Log.h"
#include "ModelContext.h"
#include "ShareExports.h"
#include "StoreWrite.h"
#include "SyncPreferences.h"
#include "SyncProgress.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace pinora {

namespace {

quint64 generation = 0;

QByteArray describe(const Error& error)
{
    return QStringLiteral("%1:%2").arg(error.domain).arg(error.code).toUtf8();
}

} // namespace

SignOutCoordinator::SignOutCoordinator(ClipLocalStore& store, DefaultsSuite& progress,
                                       Quiesce quiesce, QObject* parent)
    : QObject(parent), m_store(store), m_progress(progress), m_quiesce(std::move(quiesce))
{
}

quint64 SignOutCoordinator::resetGeneration()
{
    return generation;
}

void SignOutCoordinator::setResetting(bool resetting)
{
    if (m_isResetting == resetting)
        return;
    m_isResetting = resetting;
    emit isResettingChanged();
}

bool SignOutCoordinator::begin(const QString& userID)
{
    const Result<bool> began = StoreWrite::withLock(m_store.context(), [&]() -> Result<bool> {
        if (m_isResetting)
            return false;
        if (Status written = SyncPreferences::setPendingSignOut(userID); !written)
            return written.error();
        if (m_quiesce)
            m_quiesce();
        setResetting(true);
        ++generation;
        return true;
    });
    return began.ok() && *began;
}

void SignOutCoordinator::cancel(const QString& userID)
{
    const Status cleared = StoreWrite::withLock(m_store.context(), [&]() -> Status {
        const auto marker = SyncPreferences::readPendingSignOut();
        if (!marker)
            return marker.error();
        if (*marker != userID)
            return {};
        return SyncPreferences::setPendingSignOut(std::nullopt);
    });
    if (!cleared)
        qCCritical(log::sync, "sign-out cancel could not clear the marker [%s]",
                   describe(cleared.error()).constData());
    setResetting(false);
}

QCoro::Task<SignOutCoordinator::ResetResult>
SignOutCoordinator::resetAfterSignOut(CancellationToken cancel)
{
    QPointer<SignOutCoordinator> self = this;
    if (m_quiesce)
        m_quiesce();
    setResetting(true);
    ++generation;
    if (m_awaitSyncCompletion) {
        const AwaitSyncCompletion awaitIdle = m_awaitSyncCompletion;
        auto idle = awaitIdle();
        co_await idle;
        if (!self)
            co_return ResetResult::failed;
    }
    const ModelConfiguration configuration = m_store.context().configuration();
    auto syncWait =
        waitForStoreLease(configuration, StoreLease::syncPurpose, syncLeaseTimeout, cancel);
    Result<StoreLease> syncLease = co_await syncWait;
    if (!self || !syncLease || cancel.isCancelled())
        co_return ResetResult::failed;
    // The deletion runs under "write" too; waited for here so the GUI thread never sits in
    // line for it, then held so the nested writes take it at once.
    auto writeWait =
        waitForStoreLease(configuration, StoreLease::writePurpose, syncLeaseTimeout, cancel);
    Result<StoreLease> writeLease = co_await writeWait;
    if (!self || !writeLease || cancel.isCancelled())
        co_return ResetResult::failed;
    const ResetResult result = StoreWrite::withLease(configuration, std::move(*writeLease),
                                                     [&] { return clearLocalData(); });
    co_return result;
}

SignOutCoordinator::ResetResult
SignOutCoordinator::finishInterruptedSignOut(const std::optional<QString>& currentUserID)
{
    const auto marker = SyncPreferences::readPendingSignOut();
    if (!marker) {
        setResetting(true);
        return ResetResult::failed;
    }
    if (!*marker)
        return ResetResult::notNeeded;
    if (currentUserID && **marker == *currentUserID) {
        // The process ended before the identity sign-out: the data still belongs here.
        const Status removed = StoreWrite::withLock(
            m_store.context(), [] { return SyncPreferences::setPendingSignOut(std::nullopt); });
        if (removed)
            return ResetResult::notNeeded;
        setResetting(true);
        return ResetResult::failed;
    }
    setResetting(true);
    const auto lease =
        StoreLease::acquire(m_store.context().configuration(), StoreLease::syncPurpose);
    if (!lease || !*lease)
        return ResetResult::failed;
    return clearLocalData();
}

SignOutCoordinator::ResetResult SignOutCoordinator::clearLocalData()
{
    if (!deleteLocalContent())
        return ResetResult::failed;
    if (!SyncPreferences::setLocalDataOwner(std::nullopt))
        return ResetResult::failed;
    if (!SyncPreferences::setPendingSignOut(std::nullopt))
        return ResetResult::failed;
    setResetting(false);
    return ResetResult::cleared;
}

bool SignOutCoordinator::deleteLocalContent()
{
    const Result<bool> deleted = StoreWrite::withLock(
        m_store.context(), [&]() -> Result<bool> { return deleteStoreContents(); });
    if (!deleted.ok() || !*deleted)
        return false;
    // Left-over share copies are temporary files; failing to remove them fails nothing.
    (void)ShareExports::removeAll(ShareExports::root());
    return true;
}

bool SignOutCoordinator::deleteStoreContents()
{
    ModelContext& context = m_store.context();
    const auto cards = context.fetch(FetchDescriptor<ClipCard>());
    if (!cards)
        return false;
    const auto folders = context.fetch(FetchDescriptor<Folder>());
    if (!folders)
        return false;
    for (const auto& card : *cards)
        context.remove(card);
    for (const auto& folder : *folders)
        context.remove(folder);
    if (!m_store.save()) {
        context.rollback();
        return false;
    }
    (void)m_store.images().deleteAll();
    SyncProgress::clear(m_progress);
    ++generation;
    return true;
}

} // namespace pinora
