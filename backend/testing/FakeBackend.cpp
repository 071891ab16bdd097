/*
 * Runs an HTTP/1.1 server inside the process, on loopback, which keeps folders, clips and blobs in
 * memory for tests to talk to. Bytes gather per socket in onReadable, takeRequest cuts whole
 * requests out of them, and handle records each one and either applies a fault or passes it to
 * route, whose Answer is written by answer. Folder and clip writes go through stamp, which keeps
 * m_changes in step with the tables; syncPage pages over that map. Call start before baseURL,
 * since the port is not known until then.
 */
#include "FakeBackend.h"

#include "BlobURL.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace pinora::testing {

namespace {

// The limit counts decoded bytes, not base64 text: 65,536 bytes, or 87,384 base64 characters,
// still pass in putClip, and one byte more gets a 413.
constexpr qint64 maxInline = 65'536;
constexpr qint64 maxBlob = 26'214'400;
// The change number lives inside the stored record under this key. publicView strips it, so it
// must not be a field name that clients use.
const QString sequenceKey = QStringLiteral("_seq");

// Statuses without a case, such as the 429 from randomFault, get the filler word; clients go by
// the number.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Converting to UTC first makes the text end in "Z", so dates written here compare and parse the
// same in any local time zone.
QString wireDate(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Takes a date with or without milliseconds and returns it in UTC, or nullopt when it cannot be
// read.
std::optional<QDateTime> parseDate(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    // A bare date such as "2024-01-02" parses as midnight, so validity alone is not enough: the
    // "T" makes sure a time was given.
    if (!date.isValid() || !text.contains(QLatin1Char('T')))
        return std::nullopt;
    return date.toUTC();
}

// Gives nullopt for broken JSON and also for valid JSON whose top level is an array, so callers
// need a single check before they answer 400.
std::optional<QJsonObject> bodyObject(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// A missing key reads as undefined and fails like a wrong type does. An empty string passes.
bool hasStrings(const QJsonObject& object, std::initializer_list<const char*> keys)
{
    return std::all_of(keys.begin(), keys.end(),
                       [&](const char* key) { return object.value(key).isString(); });
}

bool hasDates(const QJsonObject& object, std::initializer_list<const char*> keys)
{
    return std::all_of(keys.begin(), keys.end(), [&](const char* key) {
        return object.value(key).isString() && parseDate(object.value(key).toString());
    });
}

// Takes the record by value, so removing the key leaves the stored copy with its change number,
// which stamp needs later.
QJsonObject publicView(QJsonObject record)
{
    record.remove(sequenceKey);
    return record;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// JSON text with each escaped control character written as the raw byte it stands for.
QByteArray withRawControlCharacters(const QByteArray& json)
{
    // Quotes, backslashes and slashes are left out on purpose: written raw, a quote would end the
    // string and change the structure, not just the control characters.
    static const QHash<char, char> named{
        {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};
    QByteArray out;
    out.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        // A backslash at the very end has no partner to look at and is copied as it is.
        if (json.at(i) != '\\' || i + 1 == json.size()) {
            out.append(json.at(i));
            continue;
        }
        const char next = json.at(i + 1);
        bool isHex = false;
        const uint code = next == 'u' ? json.mid(i + 2, 4).toUInt(&isHex, 16) : 0;
        if (named.contains(next)) {
            out.append(named.value(next));
            i += 1;
        } else if (isHex && code < 0x20) {
            out.append(char(code));
            // Skips "u" and the four digits after the backslash; the loop's own step makes it six
            // characters.
            i += 5;
        } else {
            // Other escapes are copied as a pair. That matters for an escaped backslash followed
            // by "n": taking one character at a time would read the second backslash and the "n"
            // as a newline.
            out.append(json.mid(i, 2));
            i += 1;
        }
    }
    return out;
}

// What a real server keeps when a write meets a record it already holds: a deletion is
// final, and a write older than the stored version loses. Ties go to the write, so that a
// repeated request stores the same version again.
bool storedVersionWins(const QJsonObject& stored, const QJsonObject& write)
{
    // The dates are not looked at here, so even a newer write cannot bring a deleted record back.
    if (stored.contains(QStringLiteral("deletedAt")))
        return true;
    const auto storedAt = parseDate(stored.value(QStringLiteral("updatedAt")).toString());
    const auto writeAt = parseDate(write.value(QStringLiteral("updatedAt")).toString());
    // If either date cannot be read the write wins. That can happen with seeded records, which are
    // stored without validation.
    return storedAt && writeAt && *storedAt > *writeAt;
}

} // namespace

// With only a code, "not_found" gives {"error":{"code":"not_found"}}; the "details" object appears
// only when an end time is passed.
QByteArray errorEnvelope(const QString& code, std::optional<QString> estimatedEndAt)
{
    QJsonObject error{{QStringLiteral("code"), code}};
    if (estimatedEndAt)
        error.insert(QStringLiteral("details"),
                     QJsonObject{{QStringLiteral("estimatedEndAt"), *estimatedEndAt}});
    return compact(QJsonObject{{QStringLiteral("error"), error}});
}

// A fault with a non-zero status replaces the routed answer, so the request never reaches the
// tables. An empty method or path prefix matches any request.
Fault Fault::answer(QByteArray method, QString pathPrefix, int status, QByteArray body,
                    QByteArray contentType)
{
    Fault fault;
    fault.method = std::move(method);
    fault.pathPrefix = std::move(pathPrefix);
    fault.status = status;
    fault.body = std::move(body);
    fault.contentType = std::move(contentType);
    return fault;
}

// Leaves the status at zero and drop unset, so after the wait the request is routed as usual.
Fault Fault::delay(QByteArray method, QString pathPrefix, int delayMs)
{
    Fault fault;
    fault.method = std::move(method);
    fault.pathPrefix = std::move(pathPrefix);
    fault.delayMs = delayMs;
    return fault;
}

Fault Fault::dropConnection(QByteArray method, QString pathPrefix)
{
    Fault fault;
    fault.method = std::move(method);
    fault.pathPrefix = std::move(pathPrefix);
    fault.drop = true;
    return fault;
}

// The request takes effect and the client still sees a lost connection, which is the case where a
// retry repeats a write that was already stored.
Fault Fault::dropAnswer(QByteArray method, QString pathPrefix)
{
    Fault fault = dropConnection(std::move(method), std::move(pathPrefix));
    fault.handleBeforeDrop = true;
    return fault;
}

// The answer announces the length of the whole body but sends only sentBytes of it, then closes.
// With a body of 100 bytes and sentBytes at 40, the client is left waiting for 60.
Fault Fault::cutBody(QByteArray method, QString pathPrefix, QByteArray body, qint64 sentBytes,
                     int bodyDelayMs)
{
    Fault fault = answer(std::move(method), std::move(pathPrefix), 200, std::move(body),
                         "application/octet-stream");
    fault.truncateBodyAt = sentBytes;
    fault.bodyDelayMs = bodyDelayMs;
    return fault;
}

// The body is sent exactly as given, so it must already be in the named encoding; deflated makes
// one that fits "deflate".
Fault Fault::encodedBody(QByteArray method, QString pathPrefix, QByteArray encoding,
                         QByteArray encodedBody)
{
    Fault fault = answer(std::move(method), std::move(pathPrefix), 200, std::move(encodedBody),
                         "application/octet-stream");
    fault.headers.append({"Content-Encoding", std::move(encoding)});
    return fault;
}

QByteArray deflated(const QByteArray& bytes)
{
    // qCompress puts the unpacked length in front of the zlib stream.
    return qCompress(bytes, 9).mid(4);
}

// Names match in any case and the first match is returned. An absent header and an empty one both
// give empty bytes; hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& pair) {
        return pair.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Keeps the order and spelling in which the client sent them, with repeated headers listed
// repeatedly.
QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& pair : headers)
        names.append(pair.first);
    return names;
}

FakeBackend::FakeBackend(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeBackend::onConnection);
}

FakeBackend::~FakeBackend() = default;

bool FakeBackend::start()
{
    // Its upload and download tickets are plain http on loopback.
    BlobURL::setLoopbackHTTPAllowed(true);
    // Port 0 lets the system pick a free port, so several backends can run side by side.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

// Stops listening, so new connections are refused, while connections already open stay open. The
// port then reads as 0, so take baseURL before this call.
void FakeBackend::close()
{
    m_server->close();
}

QUrl FakeBackend::baseURL() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

// Both values are replaced together: leaving out the end time clears one set earlier.
void FakeBackend::setMaintenance(bool enabled, std::optional<QDateTime> estimatedEndAt)
{
    m_maintenance = enabled;
    m_maintenanceEnd = estimatedEndAt;
}

void FakeBackend::setMinSupportBuild(const QString& platform, qint64 build)
{
    m_minSupportBuild.insert(platform, build);
}

void FakeBackend::setUploadTicket(const QByteArray& method, const QMap<QString, QString>& headers)
{
    m_uploadMethod = method;
    m_uploadHeaders = headers;
}

// Matches on the decoded path without its query. Requests that met a fault are included, since
// handle records them first; an empty prefix returns them all.
QList<RecordedRequest> FakeBackend::requests(const QString& pathPrefix) const
{
    QList<RecordedRequest> out;
    for (const auto& request : m_requests) {
        if (request.path.startsWith(pathPrefix))
            out.append(request);
    }
    return out;
}

// Stores the record with no validation and no version check, so a test can plant data that
// putFolder would refuse or replace a deleted folder.
void FakeBackend::seedFolder(const QJsonObject& folder)
{
    QJsonObject record = folder;
    const QString id = folder.value(QStringLiteral("id")).toString().toLower();
    // Stamping has to come before the insert: stamp finds the old change number in the table's
    // current entry, and once that is overwritten the old change would stay and list the folder
    // twice.
    stamp(true, id, record);
    m_folders.insert(id, record);
}

void FakeBackend::seedClip(const QJsonObject& clip)
{
    QJsonObject record = clip;
    const QString id = clip.value(QStringLiteral("id")).toString().toLower();
    stamp(false, id, record);
    m_clips.insert(id, record);
}

// Looks the id up as given, and records are keyed in lower case, so pass it that way. A deleted
// folder is still returned, with its "deletedAt".
std::optional<QJsonObject> FakeBackend::folder(const QString& id) const
{
    if (!m_folders.contains(id))
        return std::nullopt;
    return publicView(m_folders.value(id));
}

std::optional<QJsonObject> FakeBackend::clip(const QString& id) const
{
    if (!m_clips.contains(id))
        return std::nullopt;
    return publicView(m_clips.value(id));
}

// A blob that has a ticket but no upload yet gives nullopt, not empty bytes.
std::optional<QByteArray> FakeBackend::blobBytes(const QString& blobID) const
{
    const auto it = m_blobs.find(blobID);
    if (it == m_blobs.end() || !it->uploaded)
        return std::nullopt;
    return it->bytes;
}

// Stores the blob as already uploaded, with no ticket and no size limit. Ids come from the same
// counter as createBlob, so the two cannot collide.
QString FakeBackend::addBlob(const QByteArray& bytes)
{
    const QString id = QStringLiteral("blob-%1").arg(m_nextBlob++);
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    m_blobs.insert(id, Blob{sha, bytes.size(), bytes, true,
                            QByteArray::number(QRandomGenerator::global()->generate64())});
    return id;
}

int FakeBackend::openEventStreams() const
{
    return static_cast<int>(std::count_if(
        m_eventSockets.begin(), m_eventSockets.end(), [](const QPointer<QTcpSocket>& socket) {
            // Entries stay in the list after a client hangs up, so both the pointer and the
            // connection state are checked; the list's size would count dead streams.
            return socket && socket->state() == QAbstractSocket::ConnectedState;
        }));
}

// Writes the bytes with no framing added, so a test can split a line, or a multi-byte character,
// over several calls.
void FakeBackend::sendEventBytes(const QByteArray& bytes)
{
    for (const auto& socket : m_eventSockets) {
        if (socket)
            socket->write(bytes);
    }
}

// An event in the stream format ends with an empty line, so a full event takes a "data:" line
// followed by a call with an empty one.
void FakeBackend::sendEventLine(const QByteArray& line)
{
    sendEventBytes(line + '\n');
}

// disconnectFromHost sends what is still waiting to be written before it closes, so events sent
// just before this call are not cut off.
void FakeBackend::closeEventStreams()
{
    for (const auto& socket : m_eventSockets) {
        if (socket)
            socket->disconnectFromHost();
    }
    m_eventSockets.clear();
}

// --- HTTP/1.1 framing ---

void FakeBackend::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // Removing the buffer is what ends the loop in onReadable once a socket is closed. The
        // socket itself goes by deleteLater because this can run while onReadable is still using
        // it further up the stack.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// Cuts one whole request off the front of the buffer. Until it is complete the buffer is left
// untouched and nullopt returned, so the next read can try again; bytes after it stay for the next
// request.
std::optional<RecordedRequest> takeRequest(QByteArray& buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // value() gives empty bytes for a missing part, so a malformed request line yields an empty
    // method or target and not an out-of-range access.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    RecordedRequest request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // Content-Length alone sets the body's size; without it the request is taken to have no
        // body.
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n". With headEnd at 100 and a body of 20, nothing is taken
    // until 124 bytes are there.
    if (buffer.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    const QUrl url(QString::fromLatin1(request.target));
    request.path = url.path(QUrl::FullyDecoded);
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    return request;
}

void FakeBackend::onReadable(QTcpSocket* socket)
{
    // One read can hold part of a request or several requests, so bytes are added to what is
    // already waiting.
    m_buffers[socket] += socket->readAll();
    // Answering may close the socket, which drops its buffer: look it up every round.
    while (m_buffers.contains(socket)) {
        std::optional<RecordedRequest> request = takeRequest(m_buffers[socket]);
        if (!request)
            return;
        handle(socket, std::move(*request));
    }
}

// Scripted faults go before random ones, and a request that meets a scripted one draws nothing
// from the random generator.
void FakeBackend::handle(QTcpSocket* socket, RecordedRequest request)
{
    // Recorded before any fault is chosen, so dropped and delayed requests are visible to tests
    // too.
    m_requests.append(request);
    emit requestReceived(request.method, request.path);
    std::optional<Fault> fault = takeFault(request);
    if (!fault)
        fault = randomFault(request);
    // The socket is held by QPointer because the client may leave during a delay. In that case the
    // request is not routed at all and changes nothing.
    const auto respond = [this, socket = QPointer<QTcpSocket>(socket), request, fault] {
        if (!socket)
            return;
        if (fault && fault->drop) {
            if (fault->handleBeforeDrop)
                route(request);
            // abort closes at once and discards unsent data, so the client sees a broken
            // connection and no partial answer.
            socket->abort();
            return;
        }
        if (fault && fault->status != 0) {
            Answer injected(fault->status, fault->body, fault->contentType);
            injected.truncateBodyAt = fault->truncateBodyAt;
            injected.bodyDelayMs = fault->bodyDelayMs;
            injected.headers = fault->headers;
            answer(socket, injected);
            return;
        }
        answer(socket, route(request));
    };
    // Routing happens after the wait, not on arrival, so a delayed write lands behind requests
    // that came in meanwhile. With no delay it all runs before handle returns.
    if (fault && fault->delayMs > 0)
        QTimer::singleShot(fault->delayMs, this, respond);
    else
        respond();
}

// The first match in list order wins, so a broad fault placed early hides narrower ones after it.
std::optional<Fault> FakeBackend::takeFault(const RecordedRequest& request)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault& fault = m_faults[i];
        if ((!fault.method.isEmpty() && fault.method != request.method) ||
            !request.path.startsWith(fault.pathPrefix))
            continue;
        // Copied before the entry can be removed, since the reference into the list would no
        // longer be valid after that.
        const Fault hit = fault;
        // With times at 2 the fault hits twice and is then removed. Zero or less never counts
        // down, so such a fault stays.
        if (fault.times > 0 && --fault.times == 0)
            m_faults.removeAt(i);
        return hit;
    }
    return std::nullopt;
}

// The same seed and the same order of requests give the same faults. A rate of zero turns them
// off.
void FakeBackend::setRandomFaults(double rate, quint32 seed, int maxDelayMs)
{
    m_randomFaultRate = rate;
    // bounded needs an upper limit above zero, hence the minimum of 1.
    m_randomFaultMaxDelayMs = std::max(1, maxDelayMs);
    m_randomFaults = std::make_unique<QRandomGenerator>(seed);
}

std::optional<Fault> FakeBackend::randomFault(const RecordedRequest& request)
{
    // The draw comes last on purpose: app-config requests are never hit and, because the test
    // stops before it, do not shift the sequence for others.
    if (!m_randomFaults || m_randomFaultRate <= 0 ||
        request.path == QLatin1String("/v1/app-config") ||
        m_randomFaults->generateDouble() >= m_randomFaultRate)
        return std::nullopt;
    ++m_randomFaultCount;
    switch (m_randomFaults->bounded(6)) {
    case 0:
        return Fault::answer({}, {}, 500, errorEnvelope(QStringLiteral("internal")));
    case 1:
        return Fault::answer({}, {}, 503, errorEnvelope(QStringLiteral("unavailable")));
    case 2:
        return Fault::answer({}, {}, 429, errorEnvelope(QStringLiteral("rate_limited")));
    case 3:
        return Fault::dropConnection({}, {});
    case 4:
        return Fault::dropAnswer({}, {});
    default:
        // bounded leaves out its upper limit, so adding 1 gives delays from 1 up to the maximum:
        // for 50, 1 to 50 ms.
        return Fault::delay({}, {}, 1 + int(m_randomFaults->bounded(m_randomFaultMaxDelayMs)));
    }
}

// Writes one answer in one of three forms: an open event stream, a body cut short, or a complete
// answer on a connection that stays open.
void FakeBackend::answer(QTcpSocket* socket, const Answer& answer)
{
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    // No Content-Length is sent, as the stream's body lasts until the connection closes. The
    // socket joins the list before the signal, so a slot can send events straight away.
    if (answer.eventStream) {
        head += "Content-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                "Connection: close\r\n\r\n";
        socket->write(head);
        m_eventSockets.append(socket);
        emit eventStreamOpened();
        return;
    }
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    if (!answer.body.isEmpty() || answer.status != 204)
        head += "Content-Type: " + answer.contentType + "\r\n";
    // States the full body size even when the body is cut below; the gap between the two is what
    // makes the answer incomplete.
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (answer.truncateBodyAt) {
        head += "Connection: close\r\n\r\n";
        const QByteArray sent = answer.body.left(*answer.truncateBodyAt);
        if (answer.bodyDelayMs <= 0) {
            socket->write(head + sent);
            socket->disconnectFromHost();
            return;
        }
        // The head goes out alone first, so the client has the status and headers while it still
        // waits for the body.
        socket->write(head);
        // The socket is the timer's context object, so if it is deleted during the wait the lambda
        // does not run.
        QTimer::singleShot(answer.bodyDelayMs, socket, [socket, sent] {
            socket->write(sent);
            socket->disconnectFromHost();
        });
        return;
    }
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head + answer.body);
}

// --- Routing ---

FakeBackend::Answer FakeBackend::route(const RecordedRequest& request)
{
    static const QRegularExpression blobTransfer(QStringLiteral("^/(upload|download)/([^/]+)$"));
    if (const auto match = blobTransfer.match(request.path); match.hasMatch()) {
        // Tickets carry their own signature, so no bearer token is asked for. The method is
        // compared with the current setting, which also affects tickets handed out before it
        // changed.
        if (match.captured(1) == QLatin1String("upload") && request.method == m_uploadMethod)
            return upload(match.captured(2), request);
        if (match.captured(1) == QLatin1String("download") && request.method == "GET")
            return download(match.captured(2), request);
        return Answer(404, errorEnvelope(QStringLiteral("not_found")));
    }
    if (request.path == QLatin1String("/v1/app-config") && request.method == "GET")
        return appConfig();
    if (!request.path.startsWith(QLatin1String("/v1/")))
        return Answer(404, errorEnvelope(QStringLiteral("not_found")));
    if (m_maintenance) {
        std::optional<QString> end;
        if (m_maintenanceEnd)
            end = wireDate(*m_maintenanceEnd);
        return Answer(503, errorEnvelope(QStringLiteral("maintenance_mode"), end));
    }
    const QByteArray authorization = request.header("Authorization");
    // "Bearer " is seven characters long, so mid(7) is the bare token.
    if (!authorization.startsWith("Bearer ") ||
        !m_validTokens.contains(QString::fromUtf8(authorization.mid(7))))
        return Answer(401, errorEnvelope(QStringLiteral("unauthorized")));
    if (request.header("X-Device-Id").isEmpty())
        return Answer(400, errorEnvelope(QStringLiteral("missing_device_id")));
    return routeAPI(request);
}

FakeBackend::Answer FakeBackend::routeAPI(const RecordedRequest& request)
{
    // Checks length and characters only, not where the hyphens stand. Either case is accepted, and
    // the handlers lower it before using it as a key.
    static const QRegularExpression record(
        QStringLiteral("^/v1/(folders|clips)/([0-9a-fA-F-]{36})$"));
    static const QRegularExpression blobURLPath(QStringLiteral("^/v1/blobs/([^/]+)/url$"));
    const QByteArray& method = request.method;
    const QString& path = request.path;

    if (const auto match = record.match(path); match.hasMatch()) {
        const bool folders = match.captured(1) == QLatin1String("folders");
        const QString id = match.captured(2);
        if (method == "PUT")
            return folders ? putFolder(id, request) : putClip(id, request);
        // Other methods on a record path fall through to the 404 at the end.
        if (method == "DELETE")
            return deleteRecord(folders ? m_folders : m_clips, id, request);
    }
    if (path == QLatin1String("/v1/sync") && method == "GET")
        return syncPage(request);
    if (path == QLatin1String("/v1/sync/events") && method == "GET") {
        Answer stream;
        stream.eventStream = true;
        return stream;
    }
    if (path == QLatin1String("/v1/blobs") && method == "POST")
        return createBlob(request);
    if (const auto match = blobURLPath.match(path); match.hasMatch() && method == "GET")
        return blobURL(match.captured(1));
    // Accepted without storing anything; tests can look at the recorded request instead.
    if (path == QLatin1String("/v1/devices/push-token") && (method == "POST" || method == "DELETE"))
        return Answer(204);
    if (path == QLatin1String("/v1/me") && method == "DELETE") {
        deleteAll();
        return Answer(204);
    }
    return Answer(404, errorEnvelope(QStringLiteral("not_found")));
}

FakeBackend::Answer FakeBackend::putFolder(const QString& id, const RecordedRequest& request)
{
    const auto body = bodyObject(request.body);
    if (!body || !hasStrings(*body, {"name"}) || !body->value("sortOrder").isDouble() ||
        !hasDates(*body, {"createdAt", "updatedAt"}))
        return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));
    // A losing write still gets 200, with the stored version as the body, so the client learns
    // which one won. With 10:00:05 stored and 10:00:03 sent, nothing changes and no new change
    // number is used.
    if (const auto stored = m_folders.constFind(id.toLower());
        stored != m_folders.cend() && storedVersionWins(*stored, *body))
        return Answer(200, compact(publicView(*stored)));
    QJsonObject folder = *body;
    // The id in the path replaces one in the body. Other fields are kept as sent, and the new
    // record replaces the old one whole, with no merging.
    folder.insert(QStringLiteral("id"), id.toLower());
    stamp(true, id.toLower(), folder);
    m_folders.insert(id.toLower(), folder);
    return Answer(200, compact(publicView(folder)));
}

FakeBackend::Answer FakeBackend::putClip(const QString& id, const RecordedRequest& request)
{
    const auto body = bodyObject(request.body);
    if (!body ||
        !hasStrings(*body, {"folderId", "deviceId", "primaryType", "title", "sortKey",
                            "canonicalMime", "canonicalUti"}) ||
        !hasDates(*body, {"createdAt", "updatedAt"}) || !body->value("representations").isArray())
        return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));
    // Comes before the folder checks, so a write to an already deleted clip gets its stored
    // tombstone back even when its folder is gone.
    if (const auto stored = m_clips.constFind(id.toLower());
        stored != m_clips.cend() && storedVersionWins(*stored, *body))
        return Answer(200, compact(publicView(*stored)));
    const QString folderID = body->value("folderId").toString();
    if (!m_folders.contains(folderID))
        return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));
    if (m_folders.value(folderID).contains("deletedAt")) {
        // A card sent into a deleted folder goes the way of the folder's cards.
        const auto stored = m_clips.find(id.toLower());
        if (stored == m_clips.end())
            return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));
        // The write's own fields are dropped: the stored clip keeps its content and gains a
        // deletion date, and the new stamp makes the next sync deliver it.
        stored->insert(QStringLiteral("deletedAt"), wireDate(QDateTime::currentDateTimeUtc()));
        stamp(false, id.toLower(), *stored);
        return Answer(200, compact(publicView(*stored)));
    }

    QJsonObject clip = *body;
    clip.insert(QStringLiteral("id"), id.toLower());
    // Inline content takes precedence if a blob id is sent too. In both cases the size is worked
    // out here and replaces what the client claimed.
    if (body->contains("contentInline")) {
        // By default Qt skips characters that are not base64; the abort option turns them into an
        // error, so damaged content is refused.
        const auto decoded =
            QByteArray::fromBase64Encoding(body->value("contentInline").toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));
        if (decoded.decoded.size() > maxInline)
            return Answer(413, errorEnvelope(QStringLiteral("payload_too_large")));
        clip.insert(QStringLiteral("byteSize"), decoded.decoded.size());
    } else if (body->contains("blobId")) {
        const auto blob = m_blobs.find(body->value("blobId").toString());
        // A clip may point only at a blob whose bytes have arrived, so a clip listed by sync has
        // something to download.
        if (blob == m_blobs.end() || !blob->uploaded)
            return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));
        clip.insert(QStringLiteral("byteSize"), blob->size);
    }
    stamp(false, id.toLower(), clip);
    m_clips.insert(id.toLower(), clip);
    return Answer(200, compact(publicView(clip)));
}

FakeBackend::Answer FakeBackend::deleteRecord(QHash<QString, QJsonObject>& table, const QString& id,
                                              const RecordedRequest& request)
{
    // The date is required because the tombstone takes it as its "updatedAt"; without a readable
    // one nothing is deleted.
    const auto updatedAt =
        parseDate(request.query.queryItemValue(QStringLiteral("updatedAt"), QUrl::FullyDecoded));
    if (!updatedAt)
        return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));
    const auto it = table.find(id.toLower());
    if (it == table.end())
        return Answer(404, errorEnvelope(QStringLiteral("not_found")));
    // Keeps the record as a tombstone, so that syncPage can report the deletion. "updatedAt" is
    // the client's date, "deletedAt" the server's clock.
    const auto tombstone = [&](QJsonObject& record, bool isFolder) {
        record.insert(QStringLiteral("updatedAt"), wireDate(*updatedAt));
        record.insert(QStringLiteral("deletedAt"), wireDate(QDateTime::currentDateTimeUtc()));
        stamp(isFolder, record.value(QStringLiteral("id")).toString(), record);
    };
    // Both tables have the same type, so the address tells which one was passed in.
    tombstone(*it, &table == &m_folders);
    // A deleted folder takes its cards with it.
    if (&table == &m_folders) {
        for (QJsonObject& clip : m_clips) {
            // Clips deleted earlier are skipped, so they keep their dates and are not sent to
            // clients a second time.
            if (clip.value("folderId").toString() == id.toLower() && !clip.contains("deletedAt"))
                tombstone(clip, false);
        }
    }
    return Answer(204);
}

FakeBackend::Answer FakeBackend::syncPage(const RecordedRequest& request)
{
    bool sinceOK = false;
    bool limitOK = false;
    const qint64 since = request.query.queryItemValue(QStringLiteral("since")).toLongLong(&sinceOK);
    const qint64 limit = request.query.queryItemValue(QStringLiteral("limit")).toLongLong(&limitOK);
    if (!sinceOK || !limitOK || since < 0 || limit <= 0)
        return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));

    QJsonArray folders;
    QJsonArray clips;
    qint64 next = since;
    qint64 taken = 0;
    // The cursor is exclusive. With changes 4, 5 and 7, since=4 and limit=1 give change 5,
    // nextCursor 5 and hasMore true; since=5 then gives 7 and hasMore false.
    auto change = m_changes.upperBound(since);
    for (; change != m_changes.cend() && taken < std::min<qint64>(limit, m_maxPageSize);
         ++change, ++taken) {
        const auto& [isFolder, id] = change.value();
        if (isFolder)
            folders.append(publicView(m_folders.value(id)));
        else
            clips.append(publicView(m_clips.value(id)));
        // The cursor moves to the last change taken. On an empty page it stays at the client's own
        // value, so asking again is harmless.
        next = change.key();
    }
    const QByteArray page =
        compact(QJsonObject{{QStringLiteral("folders"), folders},
                            {QStringLiteral("clips"), clips},
                            {QStringLiteral("nextCursor"), next},
                            {QStringLiteral("hasMore"), change != m_changes.cend()}});
    // Compact JSON has no line breaks of its own, so each control character that becomes raw here
    // lies inside a string.
    return Answer(200, m_rawControlCharacters ? withRawControlCharacters(page) : page);
}

// Gives the record a new change number and drops its old one, so a record appears once in
// m_changes, at its latest change. A client that has not caught up gets the final state, not each
// step.
void FakeBackend::stamp(bool isFolder, const QString& id, QJsonObject& record)
{
    const QHash<QString, QJsonObject>& table = isFolder ? m_folders : m_clips;
    // The record passed in may be the table's own entry, as in deleteRecord, so the old number has
    // to be read before the insert below overwrites it.
    if (const auto stored = table.constFind(id); stored != table.cend())
        m_changes.remove(stored->value(sequenceKey).toInteger(-1));
    const qint64 sequence = nextSequence();
    record.insert(sequenceKey, sequence);
    m_changes.insert(sequence, {isFolder, id});
}

// The purpose is part of the hash, so an upload ticket does not open a download. The blob must
// already be in m_blobs, since its random value is read from there.
QByteArray FakeBackend::signatureFor(const QString& blobID, const QByteArray& purpose) const
{
    return QCryptographicHash::hash(purpose + blobID.toUtf8() + m_blobs.value(blobID).signature,
                                    QCryptographicHash::Sha256)
        .toHex()
        .left(16);
}

FakeBackend::Answer FakeBackend::createBlob(const RecordedRequest& request)
{
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    const auto body = bodyObject(request.body);
    if (!body || !digest.match(body->value("sha256").toString()).hasMatch() ||
        !body->value("sizeBytes").isDouble())
        return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));
    const QString sha = body->value("sha256").toString();
    // A fractional size such as 1.5 is not an integer and reads as 0, which the next check
    // refuses.
    const qint64 size = body->value("sizeBytes").toInteger();
    if (size <= 0)
        return Answer(400, errorEnvelope(QStringLiteral("validation_failed")));
    if (size > maxBlob)
        return Answer(413, errorEnvelope(QStringLiteral("payload_too_large")));

    // Only finished uploads count as duplicates. While one is still pending, a second request for
    // the same content gets its own id and ticket.
    for (auto it = m_blobs.cbegin(); it != m_blobs.cend(); ++it) {
        if (it->uploaded && it->sha256 == sha && it->size == size)
            return Answer(200, compact(QJsonObject{{QStringLiteral("blobId"), it.key()},
                                                   {QStringLiteral("alreadyUploaded"), true}}));
    }
    const QString id = QStringLiteral("blob-%1").arg(m_nextBlob++);
    // Stored before the URL is built, because signatureFor reads the random value from this entry.
    m_blobs.insert(
        id,
        Blob{sha, size, {}, false, QByteArray::number(QRandomGenerator::global()->generate64())});
    QUrl url = baseURL();
    url.setPath(QStringLiteral("/upload/") + id);
    url.setQuery(QStringLiteral("signature=") + QString::fromLatin1(signatureFor(id, "put")));
    QJsonObject headers;
    for (auto it = m_uploadHeaders.cbegin(); it != m_uploadHeaders.cend(); ++it)
        headers.insert(it.key(), it.value());
    const QJsonObject upload{{QStringLiteral("url"), url.toString()},
                             {QStringLiteral("method"), QString::fromLatin1(m_uploadMethod)},
                             {QStringLiteral("headers"), headers}};
    return Answer(200, compact(QJsonObject{{QStringLiteral("blobId"), id},
                                           {QStringLiteral("alreadyUploaded"), false},
                                           {QStringLiteral("upload"), upload}}));
}

// Accepts the bytes only if they match the size and digest announced to createBlob; a failed
// attempt changes nothing, so the same ticket can be tried again.
FakeBackend::Answer FakeBackend::upload(const QString& id, const RecordedRequest& request)
{
    const auto blob = m_blobs.find(id);
    if (blob == m_blobs.end() ||
        request.query.queryItemValue(QStringLiteral("signature")).toLatin1() !=
            signatureFor(id, "put"))
        return Answer(403, "<Error>SignatureDoesNotMatch</Error>", "application/xml");
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex());
    if (request.body.size() != blob->size || sha != blob->sha256)
        return Answer(400, "<Error>BadDigest</Error>", "application/xml");
    blob->bytes = request.body;
    // From here on the blob can be downloaded, used by clips and found as a duplicate.
    blob->uploaded = true;
    return Answer(200, {}, "application/xml");
}

// A blob still waiting for its upload answers like an unknown one.
FakeBackend::Answer FakeBackend::blobURL(const QString& id)
{
    const auto blob = m_blobs.constFind(id);
    if (blob == m_blobs.cend() || !blob->uploaded)
        return Answer(404, errorEnvelope(QStringLiteral("not_found")));
    QUrl url = baseURL();
    url.setPath(QStringLiteral("/download/") + id);
    url.setQuery(QStringLiteral("signature=") + QString::fromLatin1(signatureFor(id, "get")));
    return Answer(200, compact(QJsonObject{{QStringLiteral("url"), url.toString()}}));
}

FakeBackend::Answer FakeBackend::download(const QString& id, const RecordedRequest& request)
{
    const auto blob = m_blobs.constFind(id);
    if (blob == m_blobs.cend() || !blob->uploaded ||
        request.query.queryItemValue(QStringLiteral("signature")).toLatin1() !=
            signatureFor(id, "get"))
        return Answer(403, "<Error>AccessDenied</Error>", "application/xml");
    return Answer(200, blob->bytes, "application/octet-stream");
}

FakeBackend::Answer FakeBackend::appConfig() const
{
    // A body set by the test is sent exactly as it is, JSON or not, and hides the maintenance and
    // build settings.
    if (m_appConfigBody)
        return Answer(200, *m_appConfigBody);
    QJsonObject maintenance{{QStringLiteral("enabled"), m_maintenance}};
    // The end time is reported whenever it is set, even with maintenance switched off.
    if (m_maintenanceEnd)
        maintenance.insert(QStringLiteral("estimatedEndAt"), wireDate(*m_maintenanceEnd));
    QJsonObject builds;
    for (auto it = m_minSupportBuild.cbegin(); it != m_minSupportBuild.cend(); ++it)
        builds.insert(it.key(), it.value());
    return Answer(200, compact(QJsonObject{{QStringLiteral("maintenance"), maintenance},
                                           {QStringLiteral("minSupportBuild"), builds}}));
}

void FakeBackend::deleteAll()
{
    // No tombstones are left, so a sync from an old cursor gives an empty page and not a list of
    // deletions. The blob counter keeps running, so old blob ids are not handed out again.
    m_changes.clear();
    m_folders.clear();
    m_clips.clear();
    m_blobs.clear();
    closeEventStreams();
}

} // namespace pinora::testing
