/*
 * Lets a test steer and observe the sync code from four sides: reachability, maintenance, the
 * realtime listener and the transport. The first three hold plain public state that the test sets
 * or reads directly, and callbacks run synchronously inside the call that triggers them. The
 * transport is different: it forwards each request to a real client after logging its name and
 * running the test's hook. Nothing here is locked, so a test should keep all of it on one thread.
 */
#pragma once

#include "MaintenanceReporting.h"
#include "ReachabilityReporting.h"
#include "RealtimeListening.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pinora::testing {

// The network as a test sets it; handlers run when the test says it came back.
class FakeReachability final : public ReachabilityReporting {
public:
    bool online = true;
    int starts = 0;
    // Handlers stay registered for good, so whatever they capture must still be alive at the last
    // comeBack().
    QList<std::function<void()>> handlers;

    bool isOnline() const override { return online; }
    void start() override { ++starts; }
    void addHandler(std::function<void()> handler) override { handlers.append(std::move(handler)); }
    void comeBack()
    {
        // Set before the handlers run, so that a handler asking isOnline() already gets true.
        online = true;
        for (const auto& handler : handlers)
            handler();
    }
};

// Maintenance as a test sets it, with every report kept.
class FakeMaintenance final : public MaintenanceReporting {
public:
    bool inMaintenance = false;
    // A report without an estimated end is kept as an empty entry, so the size counts reports, not
    // dates.
    QList<std::optional<QDateTime>> reports;

    bool isInMaintenance() const override { return inMaintenance; }
    void reportMaintenance(const std::optional<QDateTime>& estimatedEndAt) override
    {
        // Nothing here sets this back to false; a test that wants maintenance to end clears the
        // flag itself.
        inMaintenance = true;
        reports.append(estimatedEndAt);
    }
};

// A listener that only records how the engine drives it.
class FakeRealtime final : public RealtimeListening {
public:
    bool running = false;
    int starts = 0;
    int stops = 0;
    // Empty until the first start() and still set after stop(), so a test can also deliver an
    // event that arrives late.
    std::function<void()> onEvent;

    bool isRunning() const override { return running; }
    // The error callback is dropped, so this listener can't report a failure to the engine.
    void start(std::function<void()> event, std::function<void(const APIError&)>) override
    {
        running = true;
        ++starts;
        onEvent = std::move(event);
    }
    void stop() override
    {
        running = false;
        // Counted even when nothing was running, so stops can exceed starts.
        ++stops;
    }
};

// The backend client as the sync code's transport, telling the test about every request
// before it goes out ("upsertFolder", "deleteClip", "syncPage" …) so that the test can
// change the store while the request is in flight.
class InterceptingTransport final : public SyncTransport {
public:
    explicit InterceptingTransport(APIClient client) : m_real(std::move(client)) {}

    // Optional. It gets a null id for operations that concern no single folder or clip, such as
    // "syncPage".
    std::function<void(const QString& operation, const QUuid& id)> beforeRequest;
    // Mutable because the transport's methods are const, yet each has to log its call.
    mutable QStringList operations;

    // None of these overrides is a coroutine: note() runs when the method is called, not when its
    // task is awaited, and the real client's task is handed back unchanged.
    QCoro::Task<BackendResult<QByteArray>> downloadBlob(QString url,
                                                        CancellationToken c) const override
    {
        note(QStringLiteral("downloadBlob"));
        return m_real.downloadBlob(url, c);
    }
    QCoro::Task<BackendResult<QString>> blobURL(QString blob, CancellationToken c) const override
    {
        note(QStringLiteral("blobURL"));
        return m_real.blobURL(blob, c);
    }
    QCoro::Task<BackendResult<void>> deleteAccount(CancellationToken c) const override
    {
        note(QStringLiteral("deleteAccount"));
        return m_real.deleteAccount(c);
    }
    QCoro::Task<BackendResult<FolderDTO>> upsertFolder(QUuid id, FolderUpsertDTO body,
                                                       CancellationToken c) const override
    {
        note(QStringLiteral("upsertFolder"), id);
        return m_real.upsertFolder(id, body, c);
    }
    QCoro::Task<BackendResult<void>> deleteFolder(QUuid id, QDateTime at,
                                                  CancellationToken c) const override
    {
        note(QStringLiteral("deleteFolder"), id);
        return m_real.deleteFolder(id, at, c);
    }
    QCoro::Task<BackendResult<ClipDTO>> upsertClip(QUuid id, ClipUpsertDTO body,
                                                   CancellationToken c) const override
    {
        note(QStringLiteral("upsertClip"), id);
        return m_real.upsertClip(id, body, c);
    }
    QCoro::Task<BackendResult<void>> deleteClip(QUuid id, QDateTime at,
                                                CancellationToken c) const override
    {
        note(QStringLiteral("deleteClip"), id);
        return m_real.deleteClip(id, at, c);
    }
    QCoro::Task<BackendResult<SyncResponseDTO>> syncPage(qint64 since, qint64 limit,
                                                         CancellationToken c) const override
    {
        note(QStringLiteral("syncPage"));
        return m_real.syncPage(since, limit, c);
    }
    QCoro::Task<BackendResult<BlobCreateResponseDTO>> createBlob(QString sha, qint64 size,
                                                                 CancellationToken c) const override
    {
        note(QStringLiteral("createBlob"));
        return m_real.createBlob(sha, size, c);
    }
    QCoro::Task<BackendResult<void>> uploadBlob(QByteArray bytes, QString url, QString method,
                                                HeaderFields headers,
                                                CancellationToken c) const override
    {
        note(QStringLiteral("uploadBlob"));
        return m_real.uploadBlob(bytes, url, method, headers, c);
    }
    QCoro::Task<BackendResult<std::unique_ptr<EventStream>>>
    events(CancellationToken c) const override
    {
        note(QStringLiteral("events"));
        return m_real.events(c);
    }

private:
    void note(const QString& operation, const QUuid& id = {}) const
    {
        // Logged before the hook runs, so the hook finds the current operation last in the list.
        operations.append(operation);
        if (beforeRequest)
            beforeRequest(operation, id);
    }

    APIClientTransport m_real;
};

} // namespace pinora::testing
