// Writers in processes of their own adding cards to one store on disk while one of them is
// killed again and again at random moments: no card a writer was told was saved may go
// missing, the store must stay sound, and no writer may see a busy store.

#include "support/StoreChurn.h"

#include "StoreWrite.h"
#include "HelperThread.h"
#include "TestSupport.h"
#include "support/ChildOutput.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace pinora;
using pinora::testing::ChildProcess;

namespace {

// Child: a churn writer on the store args[0] adding args[1] cards (0: until killed).
int churnWriter(const QStringList& args)
{
    return StoreChurn::write(args.value(0), args.value(1).toInt());
}
PINORA_CHILD_ROLE("churn-writer", churnWriter);

// Child: saves back to back for args[1] milliseconds, holding the "write" lease args[2] ms
// each time and asking for it again at once, as a process importing many cards does.
int backToBackWriter(const QStringList& args)
{
    ModelConfiguration configuration;
    configuration.url = args.value(0);
    const int holdMs = args.value(2).toInt();
    QElapsedTimer clock;
    clock.start();
    bool announced = false;
    while (clock.elapsed() < args.value(1).toInt()) {
        const Status written = StoreWrite::withLock(configuration, [&] {
            if (!announced) {
                std::printf("writing\n");
                std::fflush(stdout);
                announced = true;
            }
            QThread::msleep(holdMs);
        });
        if (!written)
            return 3;
    }
    return 0;
}
PINORA_CHILD_ROLE("back-to-back-writer", backToBackWriter);

} // namespace

TEST(StoreChurn, KilledAndConcurrentWritersLoseNothingAndNeverSeeABusyStore)
{
    const QString store = pinora::testing::makeTempDir() + QStringLiteral("/Pinora.store");
    ASSERT_TRUE(StoreChurn::prepare(store).ok());

    // Two writers that run to the end alongside the one that keeps being killed.
    std::vector<ChildProcess> steady;
    for (int i = 0; i < 2; ++i)
        steady.emplace_back(pinora::testing::startChild(QStringLiteral("churn-writer"),
                                                        {store, QStringLiteral("60")}));

    QSet<QUuid> acknowledged;
    QList<QByteArray> failures;
    QRandomGenerator random(20'261'216);
    for (int round = 0; round < 25; ++round) {
        ChildProcess victim(pinora::testing::startChild(QStringLiteral("churn-writer"),
                                                        {store, QStringLiteral("0")}));
        // Killed somewhere between its first acknowledged save and a few more.
        QByteArray output = pinora::testing::readUntil(*victim, "ack ");
        for (quint32 more = random.bounded(4); more > 0; --more) {
            victim->waitForReadyRead(2000);
            output += victim->readAll();
        }
        QThread::usleep(random.bounded(3000));
        // One that has ended has no id any more, and kill(0) would hit the whole group.
        if (const qint64 pid = victim->processId(); pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        victim->waitForFinished(5000);
        output += victim->readAll();
        acknowledged += StoreChurn::acknowledged(output);
        failures += StoreChurn::failures(output);
    }
    for (ChildProcess& writer : steady) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        const QByteArray output = writer->readAll();
        EXPECT_EQ(writer->exitCode(), 0) << output.toStdString();
        const QSet<QUuid> acked = StoreChurn::acknowledged(output);
        EXPECT_EQ(acked.size(), 60);
        acknowledged += acked;
        failures += StoreChurn::failures(output);
    }

    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    const StoreChurn::Verdict verdict = StoreChurn::verify(store, acknowledged);
    EXPECT_TRUE(verdict.problems.isEmpty()) << verdict.problems.join('\n').toStdString();
    EXPECT_GE(verdict.cards, acknowledged.size());
}

// A process that gives the lease up and asks again at once must not keep a waiting one out:
// the waiter is next.
TEST(StoreChurn, WaitingWriterIsServedBeforeABackToBackWriterAsksAgain)
{
    const QString store = pinora::testing::makeTempDir() + QStringLiteral("/Pinora.store");
    ModelConfiguration configuration;
    configuration.url = store;
    ChildProcess hammer(
        pinora::testing::startChild(QStringLiteral("back-to-back-writer"),
                                    {store, QStringLiteral("6000"), QStringLiteral("50")}));
    ASSERT_TRUE(pinora::testing::readUntil(*hammer, "writing").contains("writing"));

    // The blocking write, as another process or a worker thread makes it.
    const int busy = pinora::testing::onHelperThread([configuration] {
        int refused = 0;
        for (int i = 0; i < 20; ++i) {
            if (!StoreWrite::withLock(configuration, [] {}))
                ++refused;
        }
        return refused;
    });
    EXPECT_EQ(busy, 0);
    ASSERT_TRUE(hammer->waitForFinished(15000));
    EXPECT_EQ(hammer->exitCode(), 0);
}
