/*
 * Soaks the sync engine: two device processes edit their own libraries and sync with one fake
 * backend that injects random faults, and afterwards all sides must agree. run() is the parent; it
 * starts the backend, launches the devices through the given callback, lets them settle without
 * faults and calls compare(). Each child enters through runDevice() and deviceMain(), where an
 * Editor makes random changes between sync rounds. Parent and child share no memory: settings
 * travel as command-line arguments, and results come back as the exit code and two files in the
 * device's directory.
 */
#include "SyncSoak.h"

#include "APIClient.h"
#include "AwaitTask.h"
#include "BackendTestSupport.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "FakeBackend.h"
#include "Folder.h"
#include "FolderDeletion.h"
#include "JsonDefaultsSuite.h"
#include "ModelContext.h"
#include "StoreWrite.h"
#include "SyncEngine.h"
#include "SyncTestDoubles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>

namespace pinora::testing::SyncSoak {

namespace {

// Both names are used on two sides: the device process writes these files and compare() reads them
// in the parent.
const QString acknowledgementsFile = QStringLiteral("acknowledged.jsonl");
const QString stateFile = QStringLiteral("state.json");
// The most sync rounds a settling device may take to become clean before it gives up with exit
// code 3.
constexpr int settleRounds = 10;

// Ids from a device are compared as text with the ids the backend lists, so both must have exactly
// the same form.
QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

// The records not marked as deleted. A failed fetch also gives an empty list, so a caller cannot
// tell it from an empty library.
template <typename Model> QList<std::shared_ptr<Model>> live(ModelContext& context)
{
    QList<std::shared_ptr<Model>> out;
    auto all = context.fetch(FetchDescriptor<Model>());
    if (!all)
        return out;
    for (const auto& record : *all) {
        if (!record->deletedAt())
            out.append(record);
    }
    return out;
}

// Counts deleted records too, because a deletion also has to be sent. A failed fetch gives -1,
// which the check for 0 in deviceMain does not mistake for a clean store.
template <typename Model> qint64 dirtyCount(ModelContext& context)
{
    auto all = context.fetch(FetchDescriptor<Model>());
    if (!all)
        return -1;
    return std::count_if(all->begin(), all->end(),
                         [](const auto& record) { return record->needsSync(); });
}

// What one device does between its rounds, as the user would through the app, and the
// edits it still waits to see acknowledged.
class Editor {
public:
    // The generator is seeded from the device, so the same seed gives the same sequence of random
    // numbers. The device, context and store are held by reference and must outlive the editor.
    Editor(const Device& device, ModelContext& context, ClipLocalStore& store)
        : m_device(device), m_context(context), m_store(store), m_random(device.seed),
          m_log(QDir(device.directory).filePath(acknowledgementsFile))
    {
        // Append keeps the lines of the edit run when the settle run opens the same log in a new
        // process.
        m_log.open(QIODevice::Append | QIODevice::Text);
    }

    // Makes one random change and saves it. With enough folders and cards, a pick of 0–4 creates a
    // folder, 5–6 deletes one, 7–11 renames one, 12–49 creates a card, 50–71 edits one, 72–87
    // moves one and 88–99 deletes one. A case that does not apply falls to the next: pick 6 with
    // four folders renames instead of deleting. The first test also ensures that the later
    // branches have at least three folders to choose from.
    void edit()
    {
        const auto folders = live<Folder>(m_context);
        const auto cards = live<ClipCard>(m_context);
        const int pick = int(m_random.bounded(100));
        StoreWrite::withLock(m_context, [&] {
            // Mostly creations and edits, so that the library grows and a card lost on
            // one side is still there on the other at the end.
            if (folders.size() < 3 || pick < 5)
                createFolder();
            else if (pick < 7 && folders.size() > 5)
                deleteFolder(folders.at(m_random.bounded(int(folders.size()))));
            else if (pick < 12)
                renameFolder(folders.at(m_random.bounded(int(folders.size()))));
            else if (pick < 50 || cards.isEmpty())
                createCard(folders.at(m_random.bounded(int(folders.size()))));
            else if (pick < 72)
                editCard(cards.at(m_random.bounded(int(cards.size()))));
            else if (pick < 88)
                moveCard(cards.at(m_random.bounded(int(cards.size()))), folders);
            else
                deleteCard(cards.at(m_random.bounded(int(cards.size()))));
            // Saving inside the lock keeps the change and its needsSync mark in one write.
            return m_store.save();
        });
    }

    // Gives 0, 1 or 2, as the bound is exclusive. A round without edits still syncs and so can
    // bring in the other device's changes.
    int editsThisRound() { return int(m_random.bounded(3)); }

    // Every pending edit the backend confirmed goes to the log; an edit replaced by a
    // server version or removed with its record is no longer pending.
    void noteAcknowledgements()
    {
        settle(
            m_pendingFolders,
            [this](const QUuid& id) -> std::optional<Entry> {
                // The first test catches a failed lookup, the second a record that is not there.
                // Either way settle() stops waiting for the edit.
                auto found = m_store.folder(id);
                if (!found || !*found)
                    return std::nullopt;
                return Entry{
                    (*found)->updatedAt(), (*found)->needsSync(), bool((*found)->deletedAt()), {}};
            },
            QStringLiteral("folder"));
        settle(
            m_pendingCards,
            [this](const QUuid& id) -> std::optional<Entry> {
                auto found = m_store.clip(id);
                if (!found || !*found)
                    return std::nullopt;
                // The folder goes into the log so that checkAcknowledgements can later excuse a
                // card whose folder was deleted on the server.
                const auto folderID = (*found)->folderID();
                return Entry{(*found)->updatedAt(), (*found)->needsSync(),
                             bool((*found)->deletedAt()), folderID ? idText(*folderID) : QString()};
            },
            QStringLiteral("card"));
        // Hands the buffered lines to the system after each round, so they are kept even if the
        // process dies in a later one.
        m_log.flush();
    }

private:
    // What settle() needs to know of a folder or a card, so that one routine can serve both.
    struct Entry {
        QDateTime updatedAt;
        bool needsSync = true;
        bool deleted = false;
        QString folderID;
    };

    // Decides for each pending edit whether to drop it, keep it or log it. The edit is recognised
    // by its time: if one stamped 1500 is pending and the record now says 1700, another version
    // has replaced it, and it is dropped without a log line. With the time unchanged, needsSync
    // still set means keep waiting, and needsSync cleared means the backend confirmed it.
    template <typename Lookup>
    void settle(QHash<QUuid, QDateTime>& pending, Lookup lookup, const QString& kind)
    {
        for (auto it = pending.begin(); it != pending.end();) {
            const std::optional<Entry> entry = lookup(it.key());
            if (!entry || entry->updatedAt != it.value()) {
                // erase() returns the following entry, so the iterator is advanced by hand only
                // where an entry is kept.
                it = pending.erase(it);
                continue;
            }
            if (entry->needsSync) {
                ++it;
                continue;
            }
            // The keys are read again by name in checkAcknowledgements. The time is stored in
            // milliseconds since the epoch, the unit in which it is compared there.
            const QJsonObject line{{QStringLiteral("kind"), kind},
                                   {QStringLiteral("id"), idText(it.key())},
                                   {QStringLiteral("updatedAt"), it.value().toMSecsSinceEpoch()},
                                   {QStringLiteral("deleted"), entry->deleted},
                                   {QStringLiteral("folderId"), entry->folderID}};
            // Compact JSON has no line breaks, so each acknowledgement is exactly one line and the
            // log can be read back line by line.
            m_log.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
            it = pending.erase(it);
        }
    }

    // Gives "a-1", "a-2" and so on for device a. compare() relies on titles being unique: the name
    // separates the devices, and the counter separates the titles within one edit run.
    QString nextTitle() { return QStringLiteral("%1-%2").arg(m_device.name).arg(++m_counter); }
    QDateTime stamp() const { return QDateTime::currentDateTimeUtc(); }

    void createFolder()
    {
        auto folder = Folder::make(nextTitle(), qint64(m_random.bounded(1000)));
        folder->setNeedsSync(true);
        // An insert that failed leaves no record to confirm, so nothing is added to the pending
        // edits.
        if (m_context.insert(folder).ok())
            m_pendingFolders.insert(folder->id(), folder->updatedAt());
    }
    void renameFolder(const std::shared_ptr<Folder>& folder)
    {
        folder->setName(nextTitle());
        folder->setUpdatedAt(stamp());
        folder->setNeedsSync(true);
        // The time is read back from the record instead of taken with a second stamp(), which
        // could be a millisecond later and would never match in settle(). An earlier pending edit
        // of the same folder is overwritten, so the latest one is waited for.
        m_pendingFolders.insert(folder->id(), folder->updatedAt());
    }
    void deleteFolder(const std::shared_ptr<Folder>& folder)
    {
        FolderDeletion::remove({folder}, m_store, false);
        // Read after the removal, so that the time waited for is the one the folder has once it is
        // deleted.
        m_pendingFolders.insert(folder->id(), folder->updatedAt());
    }
    // The text is built from the unique title, so content that ends up on the wrong card shows as
    // a difference in compareRecords.
    void createCard(const std::shared_ptr<Folder>& folder)
    {
        const QString title = nextTitle();
        auto card =
            ClipCard::make(title, QStringLiteral("text of ") + title, ClipType::text, folder);
        card->setNeedsSync(true);
        if (m_context.insert(card).ok())
            m_pendingCards.insert(card->id(), card->updatedAt());
    }
    void editCard(const std::shared_ptr<ClipCard>& card)
    {
        const QString title = nextTitle();
        card->setTitle(title);
        card->setContent(QStringLiteral("edited as ") + title);
        card->refreshPreview();
        card->setUpdatedAt(stamp());
        card->setNeedsSync(true);
        m_pendingCards.insert(card->id(), card->updatedAt());
    }
    // The target may be the folder the card is already in; that still counts as an edit, because
    // the card gets a new time and is marked for sync.
    void moveCard(const std::shared_ptr<ClipCard>& card,
                  const QList<std::shared_ptr<Folder>>& folders)
    {
        const auto& target = folders.at(m_random.bounded(int(folders.size())));
        card->setFolder(target);
        // The id is set along with the folder itself because writeState and the acknowledgement
        // log read folderID.
        card->setFolderID(target->id());
        card->setUpdatedAt(stamp());
        card->setNeedsSync(true);
        m_pendingCards.insert(card->id(), card->updatedAt());
    }
    // The card stays in the store with its deletion time. live() passes over it from now on, while
    // needsSync keeps it due for sending.
    void deleteCard(const std::shared_ptr<ClipCard>& card)
    {
        card->setDeletedAt(stamp());
        card->setUpdatedAt(stamp());
        card->setNeedsSync(true);
        m_pendingCards.insert(card->id(), card->updatedAt());
    }

    const Device& m_device;
    ModelContext& m_context;
    ClipLocalStore& m_store;
    QRandomGenerator m_random;
    QFile m_log;
    int m_counter = 0;
    // Record id to the updatedAt of its latest unconfirmed edit. These live in memory only and end
    // with the process.
    QHash<QUuid, QDateTime> m_pendingFolders;
    QHash<QUuid, QDateTime> m_pendingCards;
};

// Saves the live records for the parent to compare. Keys and value types must match those built in
// serverState, because compareRecords compares whole objects.
bool writeState(ModelContext& context, const QString& path)
{
    QJsonArray folders;
    for (const auto& folder : live<Folder>(context))
        folders.append(QJsonObject{{QStringLiteral("id"), idText(folder->id())},
                                   {QStringLiteral("name"), folder->name()},
                                   {QStringLiteral("sortOrder"), folder->sortOrder()}});
    QJsonArray cards;
    for (const auto& card : live<ClipCard>(context)) {
        const auto folderID = card->folderID();
        cards.append(
            QJsonObject{{QStringLiteral("id"), idText(card->id())},
                        {QStringLiteral("folderId"), folderID ? idText(*folderID) : QString()},
                        {QStringLiteral("title"), card->title()},
                        {QStringLiteral("content"), card->content()}});
    }
    // QSaveFile puts the new file in place only at commit(), so the parent never reads a
    // half-written state. commit() also reports a write that failed before it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("folders"), folders},
                                         {QStringLiteral("cards"), cards}})
                   .toJson());
    return file.commit();
}

// The body of a device process; its result becomes the exit code. 0 is success, 2 a store that
// could not be opened, 3 a device still not clean after settleRounds, and 4 a state file that
// could not be written. `device` is taken by value because the editor refers to it across
// suspensions, so it has to live in this frame.
QCoro::Task<int> deviceMain(Device device)
{
    QDir().mkpath(device.directory);
    ModelConfiguration configuration;
    configuration.url = QDir(device.directory).filePath(QStringLiteral("clips.store"));
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        co_return 2;
    // Locals are destroyed in reverse order, so the context, progress, network and maintenance
    // objects declared from here on outlast the engine and the editor built on them.
    ModelContext context(*container);
    JsonDefaultsSuite progress(QDir(device.directory).filePath(QStringLiteral("progress.json")));
    FakeReachability network;
    FakeMaintenance maintenance;
    const QString deviceID = QStringLiteral("linux-") + device.name;
    APIClient client(std::make_shared<FakeAuth>(), device.baseURL, deviceID,
                     std::make_shared<http::Session>(), APIClient::RequestPolicy{60, true});
    SyncEngine::Parts parts{context,
                            ImageStore(QDir(device.directory).filePath(QStringLiteral("blobs"))),
                            std::make_shared<APIClientTransport>(client),
                            network,
                            maintenance,
                            SyncClock::live(),
                            progress,
                            deviceID,
                            [] { return false; },
                            [](bool) {}};
    // Rounds are driven here, one after the other; auto-sync off keeps retries out of it.
    SyncEngine engine(std::move(parts), true);
    Editor editor(device, context, engine.store());

    // The edit run ends with 0 whatever its rounds reported: with faults injected, failed rounds
    // are expected, and the settle run has to make up for them.
    if (!device.settle) {
        for (int round = 0; round < device.rounds; ++round) {
            for (int edits = editor.editsThisRound(); edits > 0; --edits)
                editor.edit();
            auto syncing = engine.syncNow(false);
            co_await syncing;
            // This has to come before the next edits. Another edit of the same record would
            // replace its pending time, and the confirmation just received would go unlogged.
            editor.noteAcknowledgements();
        }
        co_return 0;
    }
    for (int round = 0; round < settleRounds; ++round) {
        auto syncing = engine.syncNow(false);
        co_await syncing;
        editor.noteAcknowledgements();
        // Clean means that the last round left no error and that no folder or card still waits to
        // be sent. The first clean round ends the run.
        if (!engine.lastErrorCode() && dirtyCount<Folder>(context) == 0 &&
            dirtyCount<ClipCard>(context) == 0)
            co_return writeState(context, QDir(device.directory).filePath(stateFile)) ? 0 : 4;
    }
    co_return 3;
}

// Live records by id text, each object in the shape writeState gives it.
struct Records {
    QHash<QString, QJsonObject> folders;
    QHash<QString, QJsonObject> cards;
};

// Gives nothing only when the file cannot be opened. Content that is not valid JSON reads as no
// records, and compareRecords then reports the server's records as unexpected.
std::optional<Records> readState(const QString& directory)
{
    QFile file(QDir(directory).filePath(stateFile));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    Records records;
    for (const QJsonValue& folder : state.value(QStringLiteral("folders")).toArray())
        records.folders.insert(folder[QStringLiteral("id")].toString(), folder.toObject());
    for (const QJsonValue& card : state.value(QStringLiteral("cards")).toArray())
        records.cards.insert(card[QStringLiteral("id")].toString(), card.toObject());
    return records;
}

// The backend's live records in the same shape as a device's state file, so that the two can be
// compared object by object.
Records serverState(const FakeBackend& backend)
{
    Records records;
    for (const QString& id : backend.folderIDs()) {
        // The id comes from the backend's own list, so the record is taken to exist.
        const QJsonObject folder = *backend.folder(id);
        if (folder.contains(QStringLiteral("deletedAt")))
            continue;
        records.folders.insert(id, QJsonObject{{QStringLiteral("id"), id},
                                               {QStringLiteral("name"), folder["name"]},
                                               {QStringLiteral("sortOrder"), folder["sortOrder"]}});
    }
    for (const QString& id : backend.clipIDs()) {
        const QJsonObject card = *backend.clip(id);
        if (card.contains(QStringLiteral("deletedAt")))
            continue;
        // Content is either inline as base64 or in a blob. If there is neither, or the blob has no
        // bytes, it stays empty and differs from a device that has text.
        QByteArray content;
        if (card.contains(QStringLiteral("contentInline")))
            content = QByteArray::fromBase64(card["contentInline"].toString().toLatin1());
        else if (card.contains(QStringLiteral("blobId")))
            content = backend.blobBytes(card["blobId"].toString()).value_or(QByteArray());
        records.cards.insert(id,
                             QJsonObject{{QStringLiteral("id"), id},
                                         {QStringLiteral("folderId"), card["folderId"]},
                                         {QStringLiteral("title"), card["title"]},
                                         {QStringLiteral("content"), QString::fromUtf8(content)}});
    }
    return records;
}

// The wording depends on the order of the arguments. compare() passes the device first, so
// "missing" is a record the server lacks, "unexpected" is one the device lacks, and "differs"
// shows the device's version before the server's.
void compareRecords(const QHash<QString, QJsonObject>& a, const QHash<QString, QJsonObject>& b,
                    const QString& what, QStringList& problems)
{
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!b.contains(it.key()))
            problems.append(QStringLiteral("%1 %2 missing").arg(what, it.key()));
        else if (b.value(it.key()) != it.value())
            problems.append(
                QStringLiteral("%1 %2 differs: %3 / %4")
                    .arg(
                        what, it.key(),
                        QString::fromUtf8(QJsonDocument(it.value()).toJson(QJsonDocument::Compact)),
                        QString::fromUtf8(
                            QJsonDocument(b.value(it.key())).toJson(QJsonDocument::Compact))));
    }
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        if (!a.contains(it.key()))
            problems.append(QStringLiteral("%1 %2 unexpected").arg(what, it.key()));
    }
}

// Checks that no confirmed edit was lost on the server. A device without a log adds no problem
// here.
void checkAcknowledgements(const FakeBackend& backend, const QString& directory, Report& report)
{
    QFile file(QDir(directory).filePath(acknowledgementsFile));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        const QJsonObject ack = QJsonDocument::fromJson(file.readLine()).object();
        // A blank or unreadable line parses to an empty object and is not counted.
        if (ack.isEmpty())
            continue;
        ++report.acknowledgedEdits;
        const bool isFolder = ack["kind"].toString() == QLatin1String("folder");
        const QString id = ack["id"].toString();
        const auto record = isFolder ? backend.folder(id) : backend.clip(id);
        if (!record) {
            // A card refused because its folder was already gone on the server goes with it.
            const auto folder = backend.folder(ack["folderId"].toString());
            if (!isFolder && folder && folder->contains(QStringLiteral("deletedAt")))
                continue;
            report.problems.append(QStringLiteral("acknowledged %1 %2 never reached the server")
                                       .arg(ack["kind"].toString(), id));
            continue;
        }
        // A later deletion, from either device, may override a confirmed edit.
        if (record->contains(QStringLiteral("deletedAt")))
            continue;
        const QDateTime stored =
            QDateTime::fromString((*record)["updatedAt"].toString(), Qt::ISODateWithMs);
        // An older time on the server means the edit was undone: confirmed at 5000 but stored at
        // 4000 is a loss. Stored at 5000 is the edit itself, and 7000 is a later one that replaced
        // it.
        if (stored.toMSecsSinceEpoch() < ack["updatedAt"].toInteger())
            report.problems.append(
                QStringLiteral("acknowledged edit of %1 %2 lost").arg(ack["kind"].toString(), id));
    }
}

} // namespace

// The order is a contract with parse(), which reads the values back by position in the child
// process.
QStringList Device::arguments() const
{
    return {baseURL.toString(),
            directory,
            name,
            QString::number(seed),
            QString::number(rounds),
            settle ? QStringLiteral("settle") : QStringLiteral("edit")};
}

// With fewer than six arguments the result is a default Device. Anything but exactly "settle" in
// the last place means an edit run.
Device Device::parse(const QStringList& arguments)
{
    Device device;
    if (arguments.size() < 6)
        return device;
    device.baseURL = QUrl(arguments.at(0));
    device.directory = arguments.at(1);
    device.name = arguments.at(2);
    device.seed = arguments.at(3).toUInt();
    device.rounds = arguments.at(4).toInt();
    device.settle = arguments.at(5) == QLatin1String("settle");
    return device;
}

// Returns 1 for a device without a directory, a code deviceMain does not use. The limit is 30 × 60
// × 1000 = 1,800,000 milliseconds, half an hour.
int runDevice(const Device& device)
{
    if (device.directory.isEmpty())
        return 1;
    return await(deviceMain(device), 30 * 60 * 1000);
}

// Each device is compared with the server, not with the other device: if both match it, they match
// each other. The folder and card counts are the server's live records.
Report compare(const FakeBackend& backend, const QStringList& deviceDirectories)
{
    Report report;
    const Records server = serverState(backend);
    report.folders = int(server.folders.size());
    report.cards = int(server.cards.size());
    for (const QString& directory : deviceDirectories) {
        const auto device = readState(directory);
        if (!device) {
            report.problems.append(QStringLiteral("no state from %1").arg(directory));
            continue;
        }
        compareRecords(device->folders, server.folders, QStringLiteral("folder"), report.problems);
        compareRecords(device->cards, server.cards, QStringLiteral("card"), report.problems);
        checkAcknowledgements(backend, directory, report);
    }
    // Every title is made once; a title twice is a card made twice.
    QSet<QString> titles;
    for (const QJsonObject& card : server.cards) {
        const QString title = card["title"].toString();
        if (titles.contains(title))
            report.problems.append(QStringLiteral("card %1 twice").arg(title));
        titles.insert(title);
    }
    return report;
}

namespace {

// QProcess learns of the exit through the event loop, and the fake backend lives in this same
// process, so the wait keeps handling events. The clock is the one run() started, so the timeout
// covers the whole run: with a limit of 60,000 and 50,000 used by the first device, the second has
// 10,000 left.
bool waitForExit(QProcess& process, const QElapsedTimer& clock, int timeoutMs)
{
    while (process.state() != QProcess::NotRunning) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Keeps the last 2000 bytes of the output, so that a long log does not swamp the report.
void noteFailure(QProcess& process, const QString& what, Report& report)
{
    report.problems.append(QStringLiteral("%1 ended with %2: %3")
                               .arg(what)
                               .arg(process.exitCode())
                               .arg(QString::fromUtf8(process.readAll().right(2000))));
}

} // namespace

Report run(const Run& settings, const StartDevice& start)
{
    Report report;
    QElapsedTimer clock;
    clock.start();
    FakeBackend backend;
    if (!backend.start()) {
        report.problems.append(QStringLiteral("fake backend did not start"));
        return report;
    }
    backend.setRandomFaults(settings.faultRate, settings.seed);
    QList<Device> devices;
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
        Device device;
        device.baseURL = backend.baseURL();
        device.directory = QDir(settings.directory).filePath(name);
        device.name = name;
        // Gives each device its own seed, and neighbouring runs do not share any: run seed 7 gives
        // 14 and 15, seed 8 gives 16 and 17. The list's size is read before the device is
        // appended, so it is 0 and then 1.
        device.seed = settings.seed * 2 + quint32(devices.size());
        device.rounds = settings.roundsPerDevice;
        devices.append(device);
    }
    // Both processes are started before either is waited for, so their rounds overlap on the
    // server.
    std::vector<std::unique_ptr<QProcess>> editing;
    for (const Device& device : devices)
        editing.emplace_back(start(device.arguments()));
    for (size_t i = 0; i < editing.size(); ++i) {
        if (!waitForExit(*editing[i], clock, settings.timeoutMs))
            noteFailure(*editing[i], QStringLiteral("device ") + devices[i].name, report);
    }
    // The count is taken before the faults are turned off for settling. From then on a sync error
    // is no longer an injected one.
    report.injectedFaults = backend.randomFaultCount();
    backend.setRandomFaults(0, settings.seed);
    if (report.problems.isEmpty()) {
        // One pass is not enough. Device a settles and writes its state first; if b then uploads a
        // card, a's file lacks it. In the second pass a fetches that card and writes its state
        // again.
        for (int pass = 0; pass < 2; ++pass) {
            // A copy, so that the settle flag does not change the list.
            for (Device device : devices) {
                device.settle = true;
                std::unique_ptr<QProcess> settling(start(device.arguments()));
                if (!waitForExit(*settling, clock, settings.timeoutMs))
                    noteFailure(*settling, QStringLiteral("settling ") + device.name, report);
            }
        }
    }
    // After a failed process the states would differ for that reason alone, so its failure is
    // reported without a comparison.
    if (report.problems.isEmpty()) {
        QStringList directories;
        for (const Device& device : devices)
            directories.append(device.directory);
        const Report compared = compare(backend, directories);
        // Copied field by field, because assigning the whole report would wipe the fault count
        // taken above.
        report.problems = compared.problems;
        report.folders = compared.folders;
        report.cards = compared.cards;
        report.acknowledgedEdits = compared.acknowledgedEdits;
    }
    // Counts the editing rounds of both devices, so 50 per device gives 100; settling rounds are
    // left out.
    report.rounds = settings.roundsPerDevice * int(devices.size());
    report.elapsedMs = clock.elapsed();
    return report;
}

} // namespace pinora::testing::SyncSoak
