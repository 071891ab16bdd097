#include "SyncSoak.h"

#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pinora::testing;

namespace {

int soakDevice(const QStringList& args)
{
    return SyncSoak::runDevice(SyncSoak::Device::parse(args));
}
PINORA_CHILD_ROLE("sync-soak-device", soakDevice);

} // namespace

// The bounded form of the soak; bench_sync_soak runs the long one.
TEST(SyncSoak, TwoDevicesAgreeWithTheServerAfterAThousandRoundsOfRandomFailures)
{
    SyncSoak::Run run;
    run.roundsPerDevice = 500;
    run.seed = 20261216;
    // The stores live in memory-backed files where there are any: the soak is about what
    // the devices agree on, and a thousand rounds of synced disk writes would only add time.
    QTemporaryDir shared(QStringLiteral("/dev/shm/pinora-soak-XXXXXX"));
    run.directory = shared.isValid() ? shared.path() : makeTempDir(QStringLiteral("soak"));
    // A guard against a hung device, not a speed limit: a loaded two-core machine is slow.
    run.timeoutMs = 400'000;
    const SyncSoak::Report report = SyncSoak::run(run, [](const QStringList& args) {
        return startChild(QStringLiteral("sync-soak-device"), args);
    });
    for (const QString& problem : report.problems.mid(0, 20))
        ADD_FAILURE() << problem.toStdString();
    EXPECT_TRUE(report.problems.isEmpty()) << report.problems.size() << " problems";
    EXPECT_GE(report.rounds, 1000);
    EXPECT_GT(report.injectedFaults, 0);
    EXPECT_GT(report.cards, 0);
    EXPECT_GT(report.acknowledgedEdits, 0);
    std::printf(
        "soak: %d rounds, %d faults, %d folders, %d cards, %d acknowledged edits, %lld ms\n",
        report.rounds, report.injectedFaults, report.folders, report.cards,
        report.acknowledgedEdits, static_cast<long long>(report.elapsedMs));
}
