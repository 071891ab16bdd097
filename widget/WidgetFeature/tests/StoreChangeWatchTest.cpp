/*
 * Checks which file changes count as a change of the store, first on the signature alone and then
 * through a running watch, with real files in a temporary folder.
 */
#include "StoreChangeWatch.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;
using namespace std::chrono_literals;

namespace {

// Returns void because gtest's ASSERT macros need it; a failure ends this helper but not its
// caller. Appending no bytes still creates the file, which is how the empty log is made.
void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

} // namespace

TEST(StoreChangeWatch, AnEmptyWalOfAReaderIsNoChangeButAWriteIs)
{
    const QString store = QDir(pinora::testing::makeTempDir()).filePath(QStringLiteral("default.store"));
    const auto missing = StoreChangeWatch::signature(store);
    // A missing store has size -1, which keeps it apart from a store that exists with 0 bytes.
    EXPECT_EQ(missing.storeSize, -1);

    append(store, "page");
    const auto created = StoreChangeWatch::signature(store);
    EXPECT_NE(created, missing);

    // What a reader does to a store nobody else holds open: an empty log, then none.
    append(store + QStringLiteral("-wal"), QByteArray());
    EXPECT_EQ(StoreChangeWatch::signature(store), created);
    QFile::remove(store + QStringLiteral("-wal"));
    EXPECT_EQ(StoreChangeWatch::signature(store), created);

    append(store + QStringLiteral("-wal"), "frame");
    EXPECT_NE(StoreChangeWatch::signature(store), created);
}

TEST(StoreChangeWatch, ReportsAStoreThatAppearsAndThenItsWrites)
{
    const QString store = QDir(pinora::testing::makeTempDir()).filePath(QStringLiteral("default.store"));
    StoreChangeWatch watch(store, 50ms);
    QSignalSpy changed(&watch, &StoreChangeWatch::changed);

    append(store, "page");
    // Waits for the first report before writing again, as two quick writes could be reported as
    // one change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 1; }, 10000));

    append(store + QStringLiteral("-wal"), "frame");
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }, 10000));
}
