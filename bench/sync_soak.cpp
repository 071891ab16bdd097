// The long form of the sync soak: two devices, each a process of its own with its own
// store, edit and sync through the fake backend while it fails requests at random; then
// both settle and must hold exactly what the server holds, with no acknowledged edit lost.
// Prints what it saw; exits 1 on any difference.
//
//   bench_sync_soak [rounds per device] [fault rate] [seed]     (defaults 5000, 0.08, 1)

#include "SyncSoak.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace pinora::testing;

namespace {

const QString deviceFlag = QStringLiteral("--soak-device");

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && args.at(1) == deviceFlag)
        return SyncSoak::runDevice(SyncSoak::Device::parse(args.mid(2)));

    QTemporaryDir directory;
    SyncSoak::Run run;
    run.roundsPerDevice = args.size() > 1 ? args.at(1).toInt() : 5000;
    run.faultRate = args.size() > 2 ? args.at(2).toDouble() : 0.08;
    run.seed = args.size() > 3 ? args.at(3).toUInt() : 1;
    run.directory = directory.path();
    run.timeoutMs = 60 * 60 * 1000;
    const SyncSoak::Report report = SyncSoak::run(run, [](const QStringList& device) {
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QCoreApplication::applicationFilePath(), QStringList{deviceFlag} + device);
        process->waitForStarted();
        return process;
    });
    std::printf("sync soak: %d rounds, %d injected faults, %lld ms (%.1f rounds/s)\n",
                report.rounds, report.injectedFaults, static_cast<long long>(report.elapsedMs),
                report.elapsedMs > 0 ? report.rounds * 1000.0 / report.elapsedMs : 0.0);
    std::printf("server holds %d folders and %d cards; %d acknowledged edits checked\n",
                report.folders, report.cards, report.acknowledgedEdits);
    for (const QString& problem : report.problems)
        std::printf("PROBLEM: %s\n", qUtf8Printable(problem));
    return report.problems.isEmpty() ? 0 : 1;
}
