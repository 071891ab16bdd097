#include "SyncSoak.h"

#include "TestSupport.h"

#include <QProcess>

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
    run.directory = makeTempDir(QStringLiteral("soak"));
    run.timeoutMs = 50'000;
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
