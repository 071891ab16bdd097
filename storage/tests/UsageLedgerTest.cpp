/*
 * Tests the usage ledger, a JSON file that maps card identifiers to the date of last use, guarded
 * by a lock on a separate file. record raises a date, load reads them all, and acknowledge drops
 * the entries a caller has dealt with unless they were raised since. Processes may therefore
 * interleave between the calls without losing a use. UsageLedgerStore works on a given path and
 * lock timeout, while UsageLedger applies the same rules to the container's file. Content that
 * cannot be decoded is moved aside and a new ledger started, but a ledger that cannot be read is
 * left alone.
 */
#include "UsageLedger.h"

#include "TestSupport.h"
#include "UuidText.h"
#include "support/ChildOutput.h"
#include "support/ContainerFixtures.h"
#include "support/LedgerRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pinora;
using namespace std::chrono_literals;
using pinora::testing::ChildProcess;
using pinora::testing::fileBytes;
using pinora::testing::ledgerRecordArguments;
using pinora::testing::ledgerTime;
using pinora::testing::writeFile;

namespace {

// Written in lower case, while the ledger writes upper case. As text cardB sorts before cardA,
// which decides the key order expected below.
const QUuid cardA = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
const QUuid cardB = QUuid::fromString(QStringLiteral("01234567-89ab-cdef-0123-456789abcdef"));

// Each call gets its own temporary directory, so tests share neither ledger nor lock file. Tests
// that expect a lock failure pass a shorter timeout.
UsageLedgerStore freshLedger(std::chrono::milliseconds timeout = 1000ms)
{
    return UsageLedgerStore(pinora::testing::makeTempDir(QStringLiteral("ledger")) +
                                QStringLiteral("/usage-ledger.json"),
                            timeout);
}

// Used to see whether the ledger was replaced: a new file renamed over the old one has a different
// inode. Gives 0 if there is no such file.
ino_t inodeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// A missing or invalid file gives an empty object, so a test sees absent keys instead of a crash.
QJsonObject ledgerObject(const QString& path)
{
    return QJsonDocument::fromJson(fileBytes(path).value_or(QByteArray())).object();
}

// The copies of damaged ledgers set aside beside `path`, oldest first.
QStringList setAside(const QString& path)
{
    const QFileInfo ledger(path);
    QStringList found;
    // The names carry a timestamp from year down to millisecond, so sorting by name is sorting by
    // time.
    const QStringList names = ledger.dir().entryList(
        {ledger.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        found.append(ledger.dir().filePath(name));
    return found;
}

// Child: holds the ledger lock until killed.
int holdLock(const QStringList& args)
{
    // O_CREAT because the ledger may not have made its lock file yet. The descriptor is left open
    // on purpose: closing it would give up the lock, and the kernel closes it when the process
    // dies.
    const int fd = ::open(QFile::encodeName(args.value(0)).constData(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 2;
    return pinora::testing::announceAndWait("locked");
}
PINORA_CHILD_ROLE("ledger-hold-lock", holdLock);

} // namespace

TEST(UsageLedgerTest, FileIsCompactJsonOfUpperCaseIdentifiersAndSeconds)
{
    const UsageLedgerStore ledger = freshLedger();
    ASSERT_TRUE(ledger.record(cardA, ledgerTime(100.5)));
    EXPECT_EQ(fileBytes(ledger.path()),
              QByteArray("{\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\":100.5}"));

    const Result<UsageDates> loaded = ledger.load();
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value(), (UsageDates{{cardA, ledgerTime(100.5)}}));

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(ledger.lockPath()).constData(), &status), 0);
    // Only the owner may read or write the lock file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(UsageLedgerTest, RecordedDateNeverMovesBackAndUnchangedLedgerIsNotRewritten)
{
    const UsageLedgerStore ledger = freshLedger();
    ASSERT_TRUE(ledger.record(cardA, ledgerTime(100)));
    const ino_t written = inodeOf(ledger.path());

    // 50 is earlier and 100 is the same date. Both calls succeed, but neither has anything to
    // raise, so the file is left untouched.
    for (const double earlierOrSame : {50.0, 100.0}) {
        ASSERT_TRUE(ledger.record(cardA, ledgerTime(earlierOrSame)));
        EXPECT_EQ(inodeOf(ledger.path()), written) << earlierOrSame;
    }
    EXPECT_EQ(ledger.load().value(), (UsageDates{{cardA, ledgerTime(100)}}));

    ASSERT_TRUE(ledger.record(cardA, ledgerTime(150)));
    ASSERT_TRUE(ledger.record(cardB, ledgerTime(10)));
    EXPECT_EQ(ledger.load().value(),
              (UsageDates{{cardA, ledgerTime(150)}, {cardB, ledgerTime(10)}}));
}

TEST(UsageLedgerTest, ReadingAcceptsLowerCaseAndDropsNamesThatAreNoIdentifier)
{
    const UsageLedgerStore ledger = freshLedger();
    // The lower-case key is read as cardA. "widget" is no UUID and is skipped without the whole
    // ledger counting as damaged.
    writeFile(ledger.path(), "{\"6f9619ff-8b86-d011-b42d-00cf4fc964ff\": 7, \"widget\": 9}");
    EXPECT_EQ(ledger.load().value(), (UsageDates{{cardA, ledgerTime(7)}}));

    // Recording writes the whole ledger again from what was decoded, so cardA's key comes back in
    // upper case and "widget" is gone for good.
    ASSERT_TRUE(ledger.record(cardB, ledgerTime(8)));
    EXPECT_EQ(ledgerObject(ledger.path()).keys(), (QStringList{uuidText(cardB), uuidText(cardA)}));
}

// One damaged file must not stop recording for good: it goes aside, a new ledger starts.
TEST(UsageLedgerTest, DamagedLedgerIsMovedAsideAndANewOneStarted)
{
    // In order: a date that is text, an array at the top level, a number of seconds too large for
    // a date, an object cut off before its end, and bytes that are not UTF-8. The last one needs
    // an explicit length, because it contains a zero byte at which the constructor would otherwise
    // stop.
    const QByteArray damaged[] = {
        "{\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\": \"yesterday\"}",
        "[1, 2]",
        "{\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\": 1e300}",
        "{\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\": 1",
        QByteArray("\xff\xfe\0garbage", 10),
    };
    for (const QByteArray& content : damaged) {
        SCOPED_TRACE(content.toStdString());
        const pinora::testing::FreshContainer container;
        const QString path = UsageLedger::path().value();
        writeFile(path, content);

        // Loading alone is enough to move the file: the caller gets an empty ledger and the
        // original bytes are kept under the other name.
        EXPECT_TRUE(UsageLedger::load().isEmpty());
        const QStringList aside = setAside(path);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(fileBytes(aside.first()), content);
        EXPECT_FALSE(QFileInfo::exists(path));

        // The same damage again, this time met by record first. It starts a new ledger in the same
        // call, so cardB ends up as the only entry.
        writeFile(path, content);
        EXPECT_TRUE(UsageLedger::record(cardB));
        EXPECT_EQ(UsageLedger::load().keys(), QList<QUuid>{cardB});
    }
}

TEST(UsageLedgerTest, AcknowledgeDropsOnlyWhatWasNotUsedAgain)
{
    const UsageLedgerStore ledger = freshLedger();
    const QUuid cardC = QUuid::createUuid();
    ASSERT_TRUE(ledger.record(cardA, ledgerTime(100)));
    ASSERT_TRUE(ledger.record(cardB, ledgerTime(200)));
    ASSERT_TRUE(ledger.record(cardC, ledgerTime(300)));

    // cardA is dropped because the ledger still has 100. cardB stays because its 200 is later than
    // the acknowledged 150, cardC stays because it is not listed, and the unknown identifier is
    // ignored.
    ASSERT_TRUE(ledger.acknowledge({{cardA, ledgerTime(100)},
                                    {cardB, ledgerTime(150)},
                                    {QUuid::createUuid(), ledgerTime(1)}}));
    EXPECT_EQ(ledger.load().value(),
              (UsageDates{{cardB, ledgerTime(200)}, {cardC, ledgerTime(300)}}));
}

TEST(UsageLedgerTest, AcknowledgeWritesTheLedgerOnlyWhenGivenEntries)
{
    const UsageLedgerStore ledger = freshLedger();
    // With nothing to acknowledge, the call returns before it touches the disk: not even the lock
    // file appears.
    ASSERT_TRUE(ledger.acknowledge({}));
    EXPECT_FALSE(QFileInfo::exists(ledger.path()));
    EXPECT_FALSE(QFileInfo::exists(ledger.lockPath()));

    // One entry is enough for a write, even if the ledger has no such card; here it creates the
    // file.
    ASSERT_TRUE(ledger.acknowledge({{cardA, ledgerTime(1)}}));
    EXPECT_EQ(fileBytes(ledger.path()), QByteArray("{}"));
}

TEST(UsageLedgerTest, WithoutContainerNothingIsRecorded)
{
    const pinora::testing::NoContainer noContainer;
    EXPECT_EQ(UsageLedger::path(), std::nullopt);
    EXPECT_FALSE(UsageLedger::record(cardA));
    // load returns plain dates without a status, so a missing container looks the same as an empty
    // ledger.
    EXPECT_TRUE(UsageLedger::load().isEmpty());
}

TEST(UsageLedgerTest, ContainerLedgerRecordsTheCurrentTime)
{
    const pinora::testing::FreshContainer container;
    // One millisecond of slack on either side, because the date is stored as a JSON number of
    // seconds and may come back slightly rounded.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    ASSERT_TRUE(UsageLedger::record(cardA));
    EXPECT_EQ(UsageLedger::path(), container.path() + QStringLiteral("/usage-ledger.json"));
    const UsageDates dates = UsageLedger::load();
    ASSERT_TRUE(dates.contains(cardA));
    EXPECT_GE(dates.value(cardA), before);
    EXPECT_LE(dates.value(cardA), QDateTime::currentDateTimeUtc().addMSecs(1));
}

TEST(UsageLedgerTest, LockHeldByAnotherProcessTimesOut)
{
    const UsageLedgerStore ledger = freshLedger(100ms);
    ChildProcess holder(
        pinora::testing::startChild(QStringLiteral("ledger-hold-lock"), {ledger.lockPath()}));
    // The lock must be held before load is called, or load might win it and succeed.
    ASSERT_TRUE(pinora::testing::readUntil(*holder, "locked").contains("locked"));

    const Result<UsageDates> loaded = ledger.load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), posixError(ETIMEDOUT));
    const Status recorded = ledger.record(cardA, ledgerTime(1));
    ASSERT_FALSE(recorded.ok());
    EXPECT_EQ(recorded.error(), posixError(ETIMEDOUT));
    // The timed-out record did not fall back to writing without the lock.
    EXPECT_FALSE(QFileInfo::exists(ledger.path()));

    // Ending the child releases its lock, so the same store object can record after the earlier
    // timeouts.
    holder.reset();
    EXPECT_TRUE(ledger.record(cardA, ledgerTime(1)));
}

TEST(UsageLedgerTest, LockFileThatCannotBeOpenedFailsWithItsErrno)
{
    // The parent directory does not exist, so the lock file cannot be created. That error is
    // passed on as it is and not mistaken for a lock someone else holds, which would give
    // ETIMEDOUT.
    const UsageLedgerStore ledger(pinora::testing::makeTempDir() + "/missing/usage-ledger.json",
                                  100ms);
    const Result<UsageDates> loaded = ledger.load();
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), posixError(ENOENT));
}

// A use recorded by another process between a load and the acknowledge of what was
// loaded survives, whether it raised a loaded card or added a new one.
TEST(UsageLedgerTest, UsesRecordedByAnotherProcessMeanwhileSurviveAcknowledge)
{
    const UsageLedgerStore ledger = freshLedger();
    ASSERT_TRUE(ledger.record(cardA, ledgerTime(100)));
    const UsageDates pending = ledger.load().value();

    const auto child = pinora::testing::runChild(
        QStringLiteral("ledger-record"),
        ledgerRecordArguments(ledger.path(), {{cardA, 150}, {cardB, 120}}));
    ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();

    // pending still says 100 for cardA while the ledger says 150, so the entry is kept. cardB was
    // not in pending and is not touched.
    ASSERT_TRUE(ledger.acknowledge(pending));
    EXPECT_EQ(ledger.load().value(),
              (UsageDates{{cardA, ledgerTime(150)}, {cardB, ledgerTime(120)}}));
}

TEST(UsageLedgerTest, ProcessesRecordingAtOnceLoseNoUse)
{
    const UsageLedgerStore ledger = freshLedger();
    constexpr int processes = 4;
    constexpr int usesEach = 20;
    UsageDates expected;
    std::vector<ChildProcess> children;
    for (int p = 0; p < processes; ++p) {
        QList<std::pair<QUuid, double>> uses;
        for (int u = 0; u < usesEach; ++u) {
            // Every use has its own identifier, so a write that overwrote another process's entry
            // shows up as a missing key among the 80. The seconds differ too: process 2, use 5
            // gives 205.
            uses.append({QUuid::createUuid(), p * 100 + u});
            expected.insert(uses.last().first, ledgerTime(uses.last().second));
        }
        // All children are started before the first is waited for, so their writes overlap.
        children.emplace_back(pinora::testing::startChild(
            QStringLiteral("ledger-record"), ledgerRecordArguments(ledger.path(), uses)));
    }
    for (ChildProcess& child : children) {
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAll().toStdString();
    }
    EXPECT_EQ(ledger.load().value(), expected);
}

TEST(UsageLedgerTest, EveryDamagedLedgerSetAsideIsKeptUnderADatedName)
{
    const UsageLedgerStore ledger = freshLedger();
    const QByteArray first = "[1]";
    const QByteArray second = "{\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\": \"x\"}";
    // One byte over the size limit, which makes a file count as damaged whatever it contains.
    const QByteArray third = QByteArray(UsageLedger::maxFileBytes + 1, ' ');
    // Each round damages the ledger that the previous round started, so three copies are set aside
    // and only the last round's entry remains.
    for (const QByteArray& content : {first, second, third}) {
        writeFile(ledger.path(), content);
        ASSERT_TRUE(ledger.record(cardA, ledgerTime(5)));
    }
    const QStringList aside = setAside(ledger.path());
    ASSERT_EQ(aside.size(), 3);
    QList<QByteArray> kept;
    for (const QString& path : aside)
        kept.append(fileBytes(path).value_or(QByteArray("missing")));
    EXPECT_TRUE(kept.contains(first));
    EXPECT_TRUE(kept.contains(second));
    EXPECT_TRUE(kept.contains(third));
    // Takes the part of the name after ".corrupt-". Its first 19 characters are the date and time:
    // 8 for the day, the T, 6 for the time, the dot and 3 for milliseconds. Anything after them is
    // not checked.
    const QString stamp =
        QFileInfo(aside.first()).fileName().section(QStringLiteral(".corrupt-"), 1);
    EXPECT_TRUE(
        QDateTime::fromString(stamp.left(19), QStringLiteral("yyyyMMdd'T'HHmmss.zzz")).isValid())
        << stamp.toStdString();
    EXPECT_EQ(ledger.load().value(), (UsageDates{{cardA, ledgerTime(5)}}));
}

// A ledger that could not be read this time may hold entries the next read gets; only
// content that cannot be decoded goes aside.
TEST(UsageLedgerTest, LedgerThatCannotBeReadStaysWhereItIs)
{
    const UsageLedgerStore ledger = freshLedger();
    // A directory at the ledger's path exists but cannot be read as a file, so reading fails
    // before there is any content to judge.
    ASSERT_TRUE(QDir().mkpath(ledger.path()));
    const Result<UsageDates> loaded = ledger.load();
    ASSERT_FALSE(loaded.ok());
    // Recording must fail here too: starting a new ledger would mean replacing something whose
    // content is unknown.
    EXPECT_FALSE(ledger.record(cardA, ledgerTime(1)).ok());
    EXPECT_TRUE(QFileInfo(ledger.path()).isDir());
    EXPECT_TRUE(setAside(ledger.path()).isEmpty());
}
