// A longer run of the store churn: writers in processes of their own add cards to one
// store on disk, one of them killed again and again at random moments (hundreds of times)
// while two others keep writing, then three writers side by side to the end. Every card a
// writer was told was saved must be there, the store must pass SQLite's integrity check,
// and no writer may have seen a busy store. Prints what it saw; exits 1 on any loss,
// damage or busy error.
//
//   bench_store_churn [rounds] [cards per writer]       (defaults 300 and 400)

#include "support/StoreChurn.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace pinora;

namespace {

const QString writerFlag = QStringLiteral("--churn-writer");

struct Tally {
    QSet<QUuid> acknowledged;
    QList<QByteArray> failures;

    void add(const QByteArray& output)
    {
        acknowledged += StoreChurn::acknowledged(output);
        failures += StoreChurn::failures(output);
    }
};

std::unique_ptr<QProcess> startWriter(const QString& store, int count)
{
    auto writer = std::make_unique<QProcess>();
    writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer->start(QCoreApplication::applicationFilePath(),
                  {writerFlag, store, QString::number(count)});
    writer->waitForStarted();
    return writer;
}

// Reads what the writer said until it has acknowledged `acks` more cards, or ended.
QByteArray readAcks(QProcess& writer, int acks)
{
    QByteArray output;
    while (output.count("ack ") < acks) {
        if (!writer.waitForReadyRead(10000))
            break;
        output += writer.readAll();
    }
    return output;
}

QByteArray killAndDrain(QProcess& writer)
{
    // A writer that has ended has no id any more, and kill(0) would hit this whole group.
    if (const qint64 pid = writer.processId(); pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    writer.waitForFinished(10000);
    return writer.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == writerFlag)
        return StoreChurn::write(args.at(2), args.at(3).toInt());

    const int rounds = args.size() > 1 ? args.at(1).toInt() : 300;
    const int cardsPerWriter = args.size() > 2 ? args.at(2).toInt() : 400;
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/default.store");
    if (!StoreChurn::prepare(store)) {
        std::fprintf(stderr, "store could not be made\n");
        return 1;
    }

    Tally tally;
    QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
    QElapsedTimer clock;
    clock.start();

    // Phase one: a writer killed at random moments, two others writing meanwhile (killed
    // too at the end, their last save perhaps half done).
    std::unique_ptr<QProcess> steady[] = {startWriter(store, 0), startWriter(store, 0)};
    QByteArray steadyOutput[2];
    for (int round = 0; round < rounds; ++round) {
        auto victim = startWriter(store, 0);
        QByteArray output = readAcks(*victim, 1 + int(random.bounded(4)));
        QThread::usleep(random.bounded(5000));
        output += killAndDrain(*victim);
        tally.add(output);
        // Drained as they go, so that a full pipe never stalls them.
        for (int i = 0; i < 2; ++i) {
            steady[i]->waitForReadyRead(0);
            steadyOutput[i] += steady[i]->readAll();
        }
    }
    for (int i = 0; i < 2; ++i)
        tally.add(steadyOutput[i] + killAndDrain(*steady[i]));
    const qint64 killPhaseMs = clock.restart();
    const qsizetype killPhaseAcks = tally.acknowledged.size();

    // Phase two: three writers side by side to the end.
    std::unique_ptr<QProcess> writers[] = {startWriter(store, cardsPerWriter),
                                           startWriter(store, cardsPerWriter),
                                           startWriter(store, cardsPerWriter)};
    int unfinished = 0;
    for (auto& writer : writers) {
        QByteArray output;
        while (writer->state() != QProcess::NotRunning) {
            writer->waitForReadyRead(1000);
            output += writer->readAll();
        }
        output += writer->readAll();
        tally.add(output);
        if (writer->exitCode() != 0)
            ++unfinished;
    }
    const qint64 concurrentMs = clock.elapsed();
    const qsizetype concurrentAcks = tally.acknowledged.size() - killPhaseAcks;

    const StoreChurn::Verdict verdict = StoreChurn::verify(store, tally.acknowledged);
    std::printf("kill phase: %d writers killed, %lld saves acknowledged in %lld ms\n", rounds + 2,
                qlonglong(killPhaseAcks), qlonglong(killPhaseMs));
    std::printf("3 writers: %lld saves in %lld ms (%.0f saves/s)\n", qlonglong(concurrentAcks),
                qlonglong(concurrentMs),
                concurrentMs > 0 ? concurrentAcks * 1000.0 / concurrentMs : 0.0);
    std::printf(
        "store: %lld cards; busy or other failures: %lld; writers that did not finish: %d\n",
        qlonglong(verdict.cards), qlonglong(tally.failures.size()), unfinished);
    for (const QByteArray& failure : std::as_const(tally.failures))
        std::printf("  %s\n", failure.constData());
    for (const QString& problem : verdict.problems)
        std::printf("  %s\n", qPrintable(problem));
    const bool sound = verdict.problems.isEmpty() && tally.failures.isEmpty() && unfinished == 0;
    std::printf("%s\n", sound ? "nothing lost, nothing damaged" : "FAILED");
    return sound ? 0 : 1;
}
