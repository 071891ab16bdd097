#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace pinora::testing {

using RawHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request as it reached the fake backend.
struct RecordedRequest {
    QByteArray method;
    // Path and query exactly as sent (still percent-encoded).
    QByteArray target;
    // The decoded path, and the query.
    QString path;
    QUrlQuery query;
    // In the order they were sent, names as written.
    RawHeaders headers;
    QByteArray body;

    // The first value of a header, compared without case; empty when missing.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QList<QByteArray> headerNames() const;
};

// Takes the first complete HTTP/1.1 request off the front of `buffer`; nothing while
// its head or body is still incomplete.
std::optional<RecordedRequest> takeRequest(QByteArray& buffer);

// A failure to inject: it answers the next `times` requests that match it instead of
// the normal handling (or after a delay, before it).
struct Fault {
    // An answer of its own instead of the normal handling.
    static Fault answer(QByteArray method, QString pathPrefix, int status, QByteArray body,
                        QByteArray contentType = "application/json");
    // The normal answer, late.
    static Fault delay(QByteArray method, QString pathPrefix, int delayMs);
    // The connection closed without an answer.
    static Fault dropConnection(QByteArray method, QString pathPrefix);
    // The request is handled (a write is stored) but its answer is lost with the
    // connection, as when a network fails on the way back.
    static Fault dropAnswer(QByteArray method, QString pathPrefix);
    // An answer whose body the client cannot take whole: one that ends before its
    // Content-Length, or a compressed one (`encoding` "gzip" or "deflate") that does
    // not unpack.
    static Fault cutBody(QByteArray method, QString pathPrefix, QByteArray body, qint64 sentBytes,
                         int bodyDelayMs = 0);
    static Fault encodedBody(QByteArray method, QString pathPrefix, QByteArray encoding,
                             QByteArray encodedBody);

    QByteArray method;  // empty: any method
    QString pathPrefix; // empty: any path
    int status = 0;     // 0: no answer of its own, only the delay
    QByteArray body{};
    QByteArray contentType = "application/json";
    int delayMs = 0;
    // Close the connection without answering.
    bool drop = false;
    // With drop: handle the request first.
    bool handleBeforeDrop = false;
    // Send the head and this many bytes of the body, then close.
    std::optional<qint64> truncateBodyAt{};
    // With truncateBodyAt: the head at once, the bytes of the body this much later.
    int bodyDelayMs = 0;
    int times = 1; // -1: every matching request
    // Further header fields of the answer, such as "Location".
    RawHeaders headers{};
};

// A small HTTP/1.1 backend on a loopback port, speaking the REST API of the sync
// service: folders, clips, paged sync with a cursor, blobs through pre-signed upload
// and download addresses that it serves itself, the server-sent event stream, the
// app configuration, error envelopes and maintenance answers. It runs on the test's
// own thread and event loop and records every request.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);
    ~FakeBackend() override;

    // Listens on 127.0.0.1 on a free port.
    bool start();
    // Stops listening; connections already open stay.
    void close();
    QUrl baseURL() const;

    // Bearer tokens it accepts; "token-1" and "token-2" unless set.
    void setValidTokens(const QStringList& tokens) { m_validTokens = tokens; }
    // Every API request but the app configuration is answered 503 "maintenance_mode"
    // while on; the app configuration reports it.
    void setMaintenance(bool enabled, std::optional<QDateTime> estimatedEndAt = {});
    // The app configuration's body, replacing the built one.
    void setAppConfigBody(const QByteArray& body) { m_appConfigBody = body; }
    void setMinSupportBuild(const QString& platform, qint64 build);
    // The upload ticket's method and header fields.
    void setUploadTicket(const QByteArray& method, const QMap<QString, QString>& headers);
    // Page size used when a sync request asks for more.
    void setMaxPageSize(int size) { m_maxPageSize = size; }
    // Sync pages write control characters inside strings raw, as a careless server does,
    // where JSON wants them escaped.
    void setRawControlCharactersInPages(bool raw) { m_rawControlCharacters = raw; }

    void injectFault(const Fault& fault) { m_faults.append(fault); }
    void clearFaults() { m_faults.clear(); }

    // Random failures of API requests and blob transfers (never the app configuration),
    // drawn from a generator seeded with `seed`: each request fails with probability `rate`
    // as an answer 500, an answer 503, an answer 429 "rate_limited", a connection dropped
    // before or after the request was handled, or an answer up to `maxDelayMs` late. Rate 0
    // turns them off. Injected faults go first.
    void setRandomFaults(double rate, quint32 seed, int maxDelayMs = 20);
    int randomFaultCount() const { return m_randomFaultCount; }

    const QList<RecordedRequest>& requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QString& pathPrefix) const;
    void clearRequests() { m_requests.clear(); }

    // Stores records as if they had been written, each with the next cursor position; for
    // benchmarks that need a large account without as many requests.
    void seedFolder(const QJsonObject& folder);
    void seedClip(const QJsonObject& clip);

    // Server-side state, for assertions.
    std::optional<QJsonObject> folder(const QString& id) const;
    std::optional<QJsonObject> clip(const QString& id) const;
    // Every id the server holds a record for, deleted ones included.
    QStringList folderIDs() const { return m_folders.keys(); }
    QStringList clipIDs() const { return m_clips.keys(); }
    std::optional<QByteArray> blobBytes(const QString& blobID) const;
    // A blob already uploaded, as another device would have left it; returns its id.
    QString addBlob(const QByteArray& bytes);
    qint64 cursor() const { return m_sequence; }

    // The event stream: lines go to every open stream, each followed by "\n".
    int openEventStreams() const;
    void sendEventLine(const QByteArray& line);
    void sendEventBytes(const QByteArray& bytes);
    void closeEventStreams();

signals:
    void requestReceived(const QByteArray& method, const QString& path);
    void eventStreamOpened();

private:
    struct Connection;
    struct Answer {
        Answer(int status = 200, QByteArray body = {}, QByteArray contentType = "application/json")
            : status(status), body(std::move(body)), contentType(std::move(contentType))
        {
        }
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        std::optional<qint64> truncateBodyAt;
        int bodyDelayMs = 0;
        RawHeaders headers;
        bool eventStream = false;
    };
    struct Blob {
        QString sha256;
        qint64 size = 0;
        QByteArray bytes;
        bool uploaded = false;
        QByteArray signature;
    };

    void onConnection();
    void onReadable(QTcpSocket* socket);
    void handle(QTcpSocket* socket, RecordedRequest request);
    void answer(QTcpSocket* socket, const Answer& answer);
    std::optional<Fault> takeFault(const RecordedRequest& request);
    std::optional<Fault> randomFault(const RecordedRequest& request);
    Answer route(const RecordedRequest& request);
    Answer routeAPI(const RecordedRequest& request);
    Answer putFolder(const QString& id, const RecordedRequest& request);
    Answer deleteRecord(QHash<QString, QJsonObject>& table, const QString& id,
                        const RecordedRequest& request);
    Answer putClip(const QString& id, const RecordedRequest& request);
    Answer syncPage(const RecordedRequest& request);
    Answer createBlob(const RecordedRequest& request);
    Answer blobURL(const QString& id);
    Answer upload(const QString& id, const RecordedRequest& request);
    Answer download(const QString& id, const RecordedRequest& request);
    Answer appConfig() const;
    QByteArray signatureFor(const QString& blobID, const QByteArray& purpose) const;
    qint64 nextSequence() { return ++m_sequence; }
    // Gives the record the next cursor position, in place of the one it had.
    void stamp(bool isFolder, const QString& id, QJsonObject& record);
    void deleteAll();

    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_eventSockets;
    QList<RecordedRequest> m_requests;
    QList<Fault> m_faults;
    QStringList m_validTokens{QStringLiteral("token-1"), QStringLiteral("token-2")};
    bool m_maintenance = false;
    std::optional<QDateTime> m_maintenanceEnd;
    std::optional<QByteArray> m_appConfigBody;
    QMap<QString, qint64> m_minSupportBuild{{QStringLiteral("ios"), 1}};
    QByteArray m_uploadMethod = "PUT";
    QMap<QString, QString> m_uploadHeaders{
        {QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}};
    int m_maxPageSize = 500;
    bool m_rawControlCharacters = false;
    double m_randomFaultRate = 0;
    int m_randomFaultMaxDelayMs = 20;
    int m_randomFaultCount = 0;
    std::unique_ptr<QRandomGenerator> m_randomFaults;

    QHash<QString, QJsonObject> m_folders;
    QHash<QString, QJsonObject> m_clips;
    QHash<QString, Blob> m_blobs;
    qint64 m_sequence = 0;
    // Cursor position to (is folder, id) of the record last written there.
    QMap<qint64, std::pair<bool, QString>> m_changes;
    int m_nextBlob = 1;
};

// An error envelope body: {"error":{"code":…,"details":{"estimatedEndAt":…}}}.
QByteArray errorEnvelope(const QString& code, std::optional<QString> estimatedEndAt = {});

// `bytes` as the body of "Content-Encoding: deflate" (a zlib stream).
QByteArray deflated(const QByteArray& bytes);

} // namespace pinora::testing
