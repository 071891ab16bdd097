/*
 * Puts a store under load from writers that may be killed at any moment, then checks what
 * survived. `prepare` must run first, since `write` looks up the folder it makes. Each writer
 * reports on standard output, `acknowledged` and `failures` read those reports back, and `verify`
 * compares the acknowledged ids with the reopened store. A fixed folder id and a content derived
 * from the card id are all that the processes need to agree on.
 */
#include "StoreChurn.h"

#include "ClipCard.h"
#include "ClipCreation.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "UuidText.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

namespace pinora::StoreChurn {
namespace {

// Fixed, so that writers and the check, each in a process of its own, find the folder without
// being told its id.
const QUuid churnFolder = QUuid::fromString(QStringLiteral("2b0cf3a4-6f51-4c0e-9d57-63c4b1e0a9d1"));

ModelConfiguration configurationAt(const QString& storePath)
{
    ModelConfiguration configuration;
    configuration.url = storePath;
    return configuration;
}

// What a writer puts in a card, so the check can tell a card kept whole from a damaged one.
QString contentFor(const QUuid& id)
{
    // Depends on the id alone, so `verify` can rebuild the expected text from the card it reads.
    return QStringLiteral("churn ") + uuidText(id) + QLatin1Char(' ') +
           QString(200, QLatin1Char('x'));
}

Result<std::shared_ptr<Folder>> churnFolderIn(ModelContext& context)
{
    FetchDescriptor<Folder> descriptor;
    descriptor.predicate = FolderKey::id == churnFolder;
    auto found = context.fetch(descriptor);
    if (!found)
        return found.error();
    // A store that opens but was not prepared ends here.
    if (found->isEmpty())
        return posixError(ENOENT, QStringLiteral("churn folder missing"));
    return found->first();
}

void say(const QByteArray& line)
{
    const QByteArray out = line + '\n';
    // One write, so that a kill leaves either the whole line or none of it.
    (void)!::write(STDOUT_FILENO, out.constData(), size_t(out.size()));
}

} // namespace

Status prepare(const QString& storePath)
{
    auto container = ClipStore::makeContainer(configurationAt(storePath));
    if (!container)
        return container.error();
    ModelContext context(*container);
    auto folder = Folder::make(QStringLiteral("Churn"), 0);
    folder->setId(churnFolder);
    context.insert(folder);
    return context.save();
}

int write(const QString& storePath, int count)
{
    auto container = ClipStore::makeContainer(configurationAt(storePath));
    if (!container) {
        say("fail open " + container.error().message.toUtf8());
        return 3;
    }
    ModelContext context(*container);
    auto folder = churnFolderIn(context);
    if (!folder) {
        say("fail folder " + folder.error().message.toUtf8());
        return 3;
    }
    // With count 3, n runs 0, 1, 2; with count 0 only a failure or a kill ends the loop.
    for (int n = 0; count == 0 || n < count; ++n) {
        const QUuid id = QUuid::createUuid();
        auto card = ClipCard::make(QString(), contentFor(id), ClipType::text, *folder);
        card->setId(id);
        const Status saved = ClipCreation::save(card, context);
        if (!saved) {
            const Error& error = saved.error();
            say("fail " + error.domain.toUtf8() + ' ' + QByteArray::number(error.code) + ' ' +
                error.message.toUtf8());
            return 3;
        }
        // Must stay after the save check. A kill between the two leaves a saved card without an
        // "ack", which `verify` accepts; the other order could report a card as lost that was
        // never saved.
        say("ack " + uuidText(id).toLatin1());
    }
    return 0;
}

QSet<QUuid> acknowledged(const QByteArray& output)
{
    QSet<QUuid> ids;
    // "ack A\nack B" splits into two pieces and only A counts; with a final newline there is a
    // third, empty piece and both count.
    const QList<QByteArray> lines = output.split('\n');
    // The last piece has no newline yet: a line cut by a kill does not count.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith("ack ")) {
            if (const auto id = parseUuid(QString::fromLatin1(lines[i].mid(4))))
                ids.insert(*id);
        }
    }
    return ids;
}

QList<QByteArray> failures(const QByteArray& output)
{
    QList<QByteArray> found;
    // Unlike in `acknowledged`, the last piece is looked at too, so a failure without its newline
    // is still found.
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("fail "))
            found.append(line);
    }
    return found;
}

Verdict verify(const QString& storePath, const QSet<QUuid>& acknowledged)
{
    Verdict verdict;
    auto container = ClipStore::makeContainer(configurationAt(storePath));
    if (!container) {
        verdict.problems.append(QStringLiteral("store does not open: ") +
                                container.error().message);
        return verdict;
    }

    sqlite3_stmt* check = nullptr;
    sqlite3* db = (*container)->connection().handle();
    // SQLite answers with the single row "ok" for a sound file and otherwise with a row for each
    // problem, so every other text is kept.
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK) {
        while (sqlite3_step(check) == SQLITE_ROW) {
            const QString line =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
            if (line != QLatin1String("ok"))
                verdict.problems.append(QStringLiteral("integrity: ") + line);
        }
    } else {
        verdict.problems.append(QStringLiteral("integrity check did not run"));
    }
    sqlite3_finalize(check);

    ModelContext context(*container);
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::folderID == churnFolder;
    auto cards = context.fetch(descriptor);
    if (!cards) {
        verdict.problems.append(QStringLiteral("cards unreadable: ") + cards.error().message);
        return verdict;
    }
    verdict.cards = cards->size();
    QHash<QUuid, std::shared_ptr<ClipCard>> byID;
    QHash<QString, QUuid> byKey;
    for (const auto& card : std::as_const(*cards)) {
        byID.insert(card->id(), card);
        if (card->content() != contentFor(card->id()))
            verdict.problems.append(QStringLiteral("damaged card ") + uuidText(card->id()));
        // Looked up before this card is inserted, or it would find itself. As the insert replaces
        // the earlier id, cards A, B and C with one key are reported as A and B, then B and C.
        const auto taken = byKey.constFind(card->sortKey());
        if (taken != byKey.constEnd())
            verdict.problems.append(
                QStringLiteral("cards %1 and %2 share the key %3")
                    .arg(uuidText(*taken), uuidText(card->id()), card->sortKey()));
        byKey.insert(card->sortKey(), card->id());
    }
    // Checked one way only: extra cards in the store are no problem, since a writer may die before
    // its "ack".
    for (const QUuid& id : acknowledged) {
        if (!byID.contains(id))
            verdict.problems.append(QStringLiteral("lost acknowledged card ") + uuidText(id));
    }
    return verdict;
}

} // namespace pinora::StoreChurn
