/*
 * Checks the suite's file as other readers and writers meet it: exact round trips, damaged
 * content, permissions, shared locations, and writes that compete for the lock. A second
 * JsonDefaultsSuite on the same path serves as an independent reader, since it sees only what has
 * reached the file. Real competing writers are child processes running writeKeys, while
 * HeldSuiteLock stands for a writer that keeps the lock as long as a test wants. Signals from
 * other processes and deferred writes need a running event loop, hence the waits through QTest.
 */
#include "JsonDefaultsSuite.h"
#include "DefaultsJson.h"
#include "DefaultsSuites.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace pinora;

namespace {

QString suitePath()
{
    return pinora::testing::makeTempDir() + QStringLiteral("/suite.json");
}

int fileMode(const QString& path)
{
    struct stat info {};
    // A missing file gives -1, which matches no mode, so the comparison in the test fails.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// Child: writes integers <prefix>0 … <prefix><count-1> into the suite at <path>.
int writeKeys(const QStringList& args)
{
    JsonDefaultsSuite suite(args.value(0));
    const int count = args.value(2).toInt();
    for (int i = 0; i < count; ++i) {
        // Stops at the first write that fails; the exit code carries that to the parent test.
        if (!suite.setInteger(args.value(1) + QString::number(i), i))
            return 1;
    }
    return 0;
}
PINORA_CHILD_ROLE("write-keys", writeKeys);

// Holds the write lock of the suite at `path` as another process's writer does.
class HeldSuiteLock {
public:
    explicit HeldSuiteLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        // An flock lock belongs to one opening of the file, so it also shuts out a suite in this
        // same process that opens the file itself. LOCK_NB makes a lock already taken fail the
        // test instead of hanging it.
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldSuiteLock() { release(); }
    HeldSuiteLock(const HeldSuiteLock&) = delete;
    HeldSuiteLock& operator=(const HeldSuiteLock&) = delete;

    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Lets the destructor run after an explicit release without closing a descriptor number
        // that may since have been reused.
        m_fd = -1;
    }

private:
    int m_fd;
};

} // namespace

TEST(JsonDefaultsSuite, AnotherInstanceReadsExactlyWhatWasWritten)
{
    const QString path = suitePath();
    // 9007199254740993 is the first positive integer a double cannot hold; passing through one
    // would give 9007199254740992.
    const qint64 beyondDoublePrecision = (qint64(1) << 53) + 1;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, QTimeZone::utc());
    const QVariantMap nested{
        {QStringLiteral("list"), QVariantList{qint64(-1), 0.5, QByteArray("\0", 1), date}},
        {QStringLiteral("empty"), QVariantMap()}};
    {
        // The writer is gone before the reader opens the file, so nothing can come from its
        // memory.
        JsonDefaultsSuite writer(path);
        writer.setInteger(QStringLiteral("max"), std::numeric_limits<qint64>::max());
        writer.setInteger(QStringLiteral("big"), beyondDoublePrecision);
        // The smallest positive double, which becomes zero if its text form loses the exponent or
        // is rounded down.
        writer.setDouble(QStringLiteral("tiny"), 5e-324);
        writer.setDouble(QStringLiteral("inf"), -HUGE_VAL);
        writer.setDouble(QStringLiteral("nan"), std::nan(""));
        writer.setDate(QStringLiteral("date"), date);
        writer.setDictionary(QStringLiteral("nested"), nested);
    }
    JsonDefaultsSuite reader(path);
    EXPECT_EQ(reader.integer(QStringLiteral("max")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reader.integer(QStringLiteral("big")), beyondDoublePrecision);
    EXPECT_EQ(reader.doubleValue(QStringLiteral("tiny")), 5e-324);
    EXPECT_EQ(reader.doubleValue(QStringLiteral("inf")), -HUGE_VAL);
    // NaN is unequal even to itself, so it is tested by kind; an absent value becomes 0 and fails.
    EXPECT_TRUE(std::isnan(reader.doubleValue(QStringLiteral("nan")).value_or(0)));
    EXPECT_EQ(reader.date(QStringLiteral("date"))->toMSecsSinceEpoch(), 1'700'000'000'123);
    EXPECT_TRUE(DefaultsSuite::sameValue(reader.value(QStringLiteral("nested")), nested));
}

TEST(JsonDefaultsSuite, EntriesThatDoNotDecodeAreLeftOutOthersKept)
{
    // Integers are held as text and booleans as JSON booleans, and neither is converted from the
    // other form. One bad element drops its whole array, but not the entries beside it.
    const QByteArray file = R"({
        "good": {"type": "integer", "value": "12"},
        "numberAsInteger": {"type": "integer", "value": 12},
        "textAsBool": {"type": "bool", "value": "true"},
        "unknownType": {"type": "colour", "value": "red"},
        "badBase64": {"type": "data", "value": "@@@"},
        "badDate": {"type": "date", "value": "yesterday"},
        "arrayWithBadElement": {"type": "array", "value": [{"type": "bool", "value": 1}]},
        "untagged": 5
    })";
    const auto values = DefaultsJson::decode(file);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->keys(), QStringList{QStringLiteral("good")});
    // Without a JSON object at the top there is no result at all, unlike a single bad entry, which
    // is only left out.
    EXPECT_FALSE(DefaultsJson::decode("[1, 2]"));
    EXPECT_FALSE(DefaultsJson::decode("{ not json"));
}

TEST(JsonDefaultsSuite, DamagedFileReadsAsEmptyAndIsReplacedByTheNextWrite)
{
    const QString path = suitePath();
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Cut off inside a string, as an interrupted write would leave it.
    damaged.write("{\"a\": {\"type\": \"bool\", \"val");
    damaged.close();

    JsonDefaultsSuite suite(path);
    EXPECT_FALSE(suite.value(QStringLiteral("a")).isValid());
    EXPECT_TRUE(suite.setBool(QStringLiteral("b"), true));
    // Read through a new instance, so the value must have come from the repaired file.
    EXPECT_EQ(JsonDefaultsSuite(path).boolValue(QStringLiteral("b")), true);
}

TEST(JsonDefaultsSuite, FilesArePrivateToTheUser)
{
    // The suite has to create the missing directories itself, which is what gives them their mode.
    const QString path = pinora::testing::makeTempDir() + QStringLiteral("/new/dir/suite.json");
    JsonDefaultsSuite suite(path);
    ASSERT_TRUE(suite.setBool(QStringLiteral("a"), true));
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(path + QStringLiteral(".lock")), 0600);
    EXPECT_EQ(fileMode(QFileInfo(path).absolutePath()), 0700);
}

TEST(JsonDefaultsSuite, SharedSuitesLiveInTheConfigAndAppGroupDirectories)
{
    // The expected paths are built from these variables as they stand, so the test needs both to
    // be set.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultsSuites::appGroupPath(),
              data + QStringLiteral("/group.com.brackwell.Pinora/group.com.brackwell.Pinora.json"));
    EXPECT_EQ(DefaultsSuites::standardPath(QStringLiteral("x")),
              config + QStringLiteral("/Pinora/x.json"));

    // Both calls must give the same object, not two suites on one file.
    EXPECT_EQ(&DefaultsSuites::appGroup(), &DefaultsSuites::appGroup());
    EXPECT_EQ(fileMode(data + QStringLiteral("/group.com.brackwell.Pinora")), 0700);
    ASSERT_TRUE(DefaultsSuites::standard().setString(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_TRUE(QFile::exists(config + QStringLiteral("/Pinora/com.brackwell.Pinora.json")));
}

TEST(JsonDefaultsSuite, OpeningAnExistingSuiteAnnouncesNothing)
{
    const QString path = suitePath();
    // The temporary's destructor waits for its write, so the file is complete before the next
    // suite opens it.
    JsonDefaultsSuite(path).setBool(QStringLiteral("a"), true);
    JsonDefaultsSuite suite(path);
    int heard = 0;
    QObject::connect(&suite, &DefaultsSuite::valueChanged, [&heard] { ++heard; });
    EXPECT_EQ(suite.boolValue(QStringLiteral("a")), true);
    // Gives a queued announcement time to be delivered; without the event loop it would go
    // unnoticed.
    QTest::qWait(100);
    EXPECT_EQ(heard, 0);
}

TEST(JsonDefaultsSuite, WriteOfAnotherProcessIsReadAndAnnounced)
{
    const QString path = suitePath();
    JsonDefaultsSuite suite(path);
    // Written before the connection is made, so the list holds only what is announced afterwards.
    suite.setInteger(QStringLiteral("mine"), 1);
    QStringList heard;
    QObject::connect(&suite, &DefaultsSuite::valueChanged,
                     [&heard](const QString& key) { heard.append(key); });

    ASSERT_EQ(pinora::testing::runChild(QStringLiteral("write-keys"),
                                        {path, QStringLiteral("theirs"), QStringLiteral("1")})
                  .exitCode,
              0);
    // Announced without anyone reading here: the change arrives as a signal.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 10000));
    // A further wait after the first signal, to catch a repeated announcement or a false one for
    // the unchanged key.
    QTest::qWait(200);
    EXPECT_EQ(heard, QStringList{QStringLiteral("theirs0")});
    EXPECT_EQ(suite.integer(QStringLiteral("theirs0")), 0);
    EXPECT_EQ(suite.integer(QStringLiteral("mine")), 1);
}

TEST(JsonDefaultsSuite, ConcurrentWritersInTwoProcessesKeepEachOthersKeys)
{
    // Each child replaces the same file 150 times. Had one written back values read before the
    // other's change, some of the 300 keys would be missing at the end.
    const QString path = suitePath();
    const QString count = QStringLiteral("150");
    std::unique_ptr<QProcess> first(pinora::testing::startChild(
        QStringLiteral("write-keys"), {path, QStringLiteral("a"), count}));
    std::unique_ptr<QProcess> second(pinora::testing::startChild(
        QStringLiteral("write-keys"), {path, QStringLiteral("b"), count}));
    for (QProcess* child : {first.get(), second.get()}) {
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAll().toStdString();
    }
    JsonDefaultsSuite reader(path);
    for (int i = 0; i < count.toInt(); ++i) {
        EXPECT_EQ(reader.integer(QStringLiteral("a") + QString::number(i)), i);
        EXPECT_EQ(reader.integer(QStringLiteral("b") + QString::number(i)), i);
    }
}

TEST(JsonDefaultsSuite, AWriterOffTheGuiThreadWaitsAsLongAsAnotherWriterHoldsTheFile)
{
    const QString path = suitePath();
    JsonDefaultsSuite suite(path);
    HeldSuiteLock held(path);
    // -1 means the write has not returned, 0 that it failed and 1 that it succeeded.
    std::atomic<int> saved{-1};
    std::thread writer([&] { saved = suite.setInteger(QStringLiteral("k"), 7) ? 1 : 0; });
    // Another writer slowed by a busy disk: seconds, not the moment a writer usually takes.
    QTest::qWait(3000);
    EXPECT_EQ(saved, -1) << "the write gave up while the other writer still held the file";
    held.release();
    // Joined before the result is read, so it is final.
    writer.join();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(JsonDefaultsSuite(path).integer(QStringLiteral("k")), 7);
}

TEST(JsonDefaultsSuite, AWriteOnTheGuiThreadIsTakenAtOnceAndWrittenWhenTheFileIsFree)
{
    const QString path = suitePath();
    JsonDefaultsSuite(path).setInteger(QStringLiteral("gone"), 1);
    JsonDefaultsSuite suite(path);
    // Shares only the file with the other suite, so it shows when a deferred write has really been
    // stored.
    JsonDefaultsSuite elsewhere(path);
    QStringList heard;
    QObject::connect(&suite, &DefaultsSuite::valueChanged,
                     [&heard](const QString& key) { heard.append(key); });
    {
        HeldSuiteLock held(path);
        // True here means taken, not stored: the lock is held until the end of this block.
        EXPECT_TRUE(suite.setBool(QStringLiteral("a"), true));
        EXPECT_TRUE(suite.remove(QStringLiteral("gone")));
        EXPECT_EQ(suite.boolValue(QStringLiteral("a")), true);
        EXPECT_FALSE(suite.value(QStringLiteral("gone")).isValid());
        // Both signals came during the calls themselves, as no event loop has run yet.
        EXPECT_EQ(heard, (QStringList{QStringLiteral("a"), QStringLiteral("gone")}));
        EXPECT_FALSE(elsewhere.value(QStringLiteral("a")).isValid())
            << "written while another writer held the file";
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return elsewhere.boolValue(QStringLiteral("a")) == true; }, 30000));
    // Checked without another wait, so the removal must reach the file no later than the value
    // taken before it.
    EXPECT_FALSE(elsewhere.value(QStringLiteral("gone")).isValid());
    // The next write carries on from there, whether the suite's writer has let go yet or not.
    EXPECT_TRUE(suite.setBool(QStringLiteral("b"), true));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return JsonDefaultsSuite(path).boolValue(QStringLiteral("b")) == true; }, 30000));
    EXPECT_EQ(JsonDefaultsSuite(path).boolValue(QStringLiteral("a")), true);
    QTest::qWait(100);
    // Still one signal for each change: storing a deferred value must not announce it a second
    // time.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("a"), QStringLiteral("gone"),
                                  QStringLiteral("b")}));
}

TEST(JsonDefaultsSuite, AWriteThatNeverGetsTheFileFailsAndTheStoredValueStays)
{
    const QString path = suitePath();
    JsonDefaultsSuite(path).setInteger(QStringLiteral("k"), 1);
    // A short patience lets both attempts below run out quickly while the lock stays held
    // throughout.
    JsonDefaultsSuite suite(path, nullptr, std::chrono::milliseconds(200));
    HeldSuiteLock held(path);

    // Starts as true, so the false expected below can only come from the call.
    bool savedOffTheGuiThread = true;
    // Joined at once, so the plain bool is never used by two threads at the same time.
    std::thread([&] { savedOffTheGuiThread = suite.setInteger(QStringLiteral("k"), 2); }).join();
    EXPECT_FALSE(savedOffTheGuiThread);
    EXPECT_EQ(suite.integer(QStringLiteral("k")), 1);

    // Taken on the GUI thread, then given back when the suite's writer gives up.
    QStringList heard;
    QObject::connect(&suite, &DefaultsSuite::valueChanged,
                     [&heard](const QString& key) { heard.append(key); });
    EXPECT_TRUE(suite.setInteger(QStringLiteral("k"), 3));
    EXPECT_EQ(suite.integer(QStringLiteral("k")), 3);
    // The first signal is for taking 3, the second for going back to 1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, 30000));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("k"), QStringLiteral("k")}));
    EXPECT_EQ(suite.integer(QStringLiteral("k")), 1);
    held.release();
    // With the lock free again, a new reader confirms that neither 2 nor 3 reached the file.
    EXPECT_EQ(JsonDefaultsSuite(path).integer(QStringLiteral("k")), 1);
}
