#include "GuiThreadGuard.h"
#include "ModelContainer.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "GuiStatementGuard.h"
#include "TestSupport.h"

#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace pinora;

namespace {

ModelConfiguration onDisk()
{
    ModelConfiguration c;
    c.url = pinora::testing::makeTempDir(QStringLiteral("guard")) + QStringLiteral("/default.store");
    return c;
}

// Records what the guard reports instead of failing the test, and puts the test
// programs' own handler back afterwards.
class GuiThreadGuardTest : public ::testing::Test {
protected:
    GuiThreadGuardTest()
    {
        GuiThreadGuard::setHandler([this](const QString& what, const QString& stack) {
            reports.append(what);
            stacks.append(stack);
        });
    }
    ~GuiThreadGuardTest() override { pinora::testing::failTestsOnLargeGuiReads(); }

    // A store on disk holding one card with a body of `characters`; its id.
    QUuid storeCard(qsizetype characters)
    {
        const GuiThreadGuard::AllowLongStatements filling;
        auto container = ModelContainer::open(Schema{}, configuration);
        EXPECT_TRUE(container.ok());
        ModelContext writer(*container);
        auto card = std::make_shared<StoredCard>(StoredCard::NewRecord{});
        card->setContent(QString(characters, QLatin1Char('x')));
        writer.insert(card);
        EXPECT_TRUE(writer.save().ok());
        return card->id();
    }

    // Reads the body of `id` through a context of its own: all of it, or only the columns a
    // list shows.
    static qsizetype readBody(const ModelConfiguration& configuration, const QUuid& id,
                              bool withBody)
    {
        // Only the guard of large reads is looked at here; a read of a megabyte may take
        // the thread past a frame.
        const GuiThreadGuard::AllowLongStatements reading;
        auto container = ModelContainer::open(Schema{}, configuration);
        if (!container)
            return -1;
        ModelContext reader(*container);
        FetchDescriptor<StoredCard> descriptor;
        descriptor.predicate = CardKey::id == id;
        if (withBody)
            descriptor.fetchOnly(CardKey::id, CardKey::content);
        else
            descriptor.fetchOnly(CardKey::id, CardKey::title);
        auto fetched = reader.fetch(descriptor);
        if (!fetched || fetched->isEmpty())
            return -1;
        return withBody ? fetched->first()->content().size() : 0;
    }

    ModelConfiguration configuration = onDisk();
    QStringList reports;
    QStringList stacks;
};

TEST_F(GuiThreadGuardTest, ALargeBodyReadOnTheGuiThreadIsReportedWithItsCaller)
{
    const QUuid large = storeCard(GuiThreadGuard::largeBodyBytes + 1);
    const QUuid small = storeCard(GuiThreadGuard::largeBodyBytes);

    EXPECT_EQ(readBody(configuration, small, true), GuiThreadGuard::largeBodyBytes);
    EXPECT_EQ(readBody(configuration, large, false), 0) << "a fetch without the body";
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join('\n'));

    EXPECT_EQ(readBody(configuration, large, true), GuiThreadGuard::largeBodyBytes + 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("content of "))) << qPrintable(reports[0]);
    EXPECT_FALSE(stacks[0].isEmpty());
}

TEST_F(GuiThreadGuardTest, OtherThreadsAndAllowedReadsAreLeftAlone)
{
    const QUuid large = storeCard(GuiThreadGuard::largeBodyBytes + 1);
    qsizetype read = 0;
    std::unique_ptr<QThread> worker(QThread::create(
        [this, large, &read] { read = readBody(configuration, large, true); }));
    worker->start();
    worker->wait();
    EXPECT_EQ(read, GuiThreadGuard::largeBodyBytes + 1);
    {
        GuiThreadGuard::AllowLargeReads allowed;
        EXPECT_EQ(readBody(configuration, large, true), GuiThreadGuard::largeBodyBytes + 1);
    }
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join('\n'));
}

} // namespace

namespace {

// pause(ms) sleeps as long, as a statement does that waits for the disk or for a core on a
// loaded machine.
void pause(sqlite3_context* context, int, sqlite3_value** arguments)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(sqlite3_value_int64(arguments[0])));
    sqlite3_result_int(context, 1);
}

// Counting to 200,000 runs about two million instructions: far more than a frame's work.
const QString counting = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
    "SELECT count(*) FROM n");

// Records the long statements the guard reports instead of failing the test, and puts the
// test programs' own handler back afterwards.
class GuiThreadStatementTest : public ::testing::Test {
protected:
    GuiThreadStatementTest()
    {
        GuiThreadGuard::setStatementHandler([this](const QString& what, const QString& stack) {
            reports.append(what);
            stacks.append(stack);
        });
    }
    ~GuiThreadStatementTest() override { pinora::testing::guardLongGuiStatementsAsConfigured(); }

    static std::unique_ptr<SqliteConnection> open()
    {
        auto opened = SqliteConnection::open(
            pinora::testing::makeTempDir(QStringLiteral("statements")) + QStringLiteral("/s.db"),
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        EXPECT_TRUE(opened.ok());
        sqlite3* db = (*opened)->handle();
        sqlite3_create_function(db, "pause", 1, SQLITE_UTF8, nullptr, pause, nullptr, nullptr);
        return std::move(*opened);
    }

    // Runs `sql` through a step of a prepared statement, or through exec.
    static bool run(SqliteConnection& connection, const QString& sql, bool stepped)
    {
        if (!stepped)
            return connection.exec(sql).ok();
        auto statement = connection.prepare(sql);
        if (!statement)
            return false;
        SqliteQuery query(connection, *statement);
        return query.run().ok();
    }

    QStringList reports;
    QStringList stacks;
};

TEST_F(GuiThreadStatementTest, AStatementThatWorksTheGuiThreadPastAFrameIsReportedWithItsCaller)
{
    auto connection = open();
    for (const bool stepped : {true, false}) {
        reports.clear();
        stacks.clear();
        ASSERT_TRUE(run(*connection, counting, stepped));
        ASSERT_EQ(reports.size(), 1) << "stepped " << stepped;
        EXPECT_TRUE(reports[0].contains(QStringLiteral("WITH RECURSIVE"))) << qPrintable(reports[0]);
        EXPECT_FALSE(stacks[0].isEmpty());
    }
}

// Pages count as well as instructions: writing a 32 MB value and reading it back through a
// comparison are a handful of instructions each, and thousands of pages.
TEST_F(GuiThreadStatementTest, PagesReadAndWrittenCountAsWork)
{
    auto connection = open();
    ASSERT_TRUE(connection->exec(QStringLiteral("CREATE TABLE t(b BLOB)")).ok());
    const QByteArray large(32 * 1024 * 1024, 'x');
    for (const QString& sql : {QStringLiteral("INSERT INTO t(b) VALUES(?)"),
                               QStringLiteral("SELECT count(*) FROM t WHERE b = ?")}) {
        reports.clear();
        auto statement = connection->prepare(sql);
        ASSERT_TRUE(statement.ok());
        SqliteQuery query(*connection, *statement);
        ASSERT_TRUE(query.bind(1, large).ok());
        ASSERT_TRUE(query.run().ok());
        ASSERT_EQ(reports.size(), 1) << qPrintable(sql);
        EXPECT_TRUE(reports[0].contains(sql)) << qPrintable(reports[0]);
    }
    reports.clear();
    ASSERT_TRUE(run(*connection, QStringLiteral("INSERT INTO t(b) VALUES(x'00')"), true));
    ASSERT_TRUE(run(*connection, QStringLiteral("SELECT count(*) FROM t"), true));
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join('\n'));
}

// Only the GUI thread's own work counts: a statement that waits (for the disk, a lock, or a
// core on a busy machine) is not charged, nor one on another thread, nor one a test runs
// on purpose.
TEST_F(GuiThreadStatementTest, WaitsOtherThreadsAndAllowedStatementsAreLeftAlone)
{
    auto connection = open();
    for (const bool stepped : {true, false}) {
        EXPECT_TRUE(run(*connection, QStringLiteral("SELECT 1"), stepped));
        EXPECT_TRUE(run(*connection, QStringLiteral("SELECT pause(60)"), stepped));
        {
            const GuiThreadGuard::AllowLongStatements filling;
            EXPECT_TRUE(run(*connection, counting, stepped));
        }
        {
            const GuiThreadGuard::AllowLargeReads lookingAtWhatWasStored;
            EXPECT_TRUE(run(*connection, counting, stepped));
        }
    }
    bool ran = false;
    std::unique_ptr<QThread> worker(QThread::create([&ran] {
        auto own = open();
        ran = run(*own, counting, true);
    }));
    worker->start();
    worker->wait();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join('\n'));
}

} // namespace
