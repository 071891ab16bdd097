#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QProcess;

namespace pinora::testing {

class FakeBackend;

// Two devices syncing one account through the fake backend, each in its own process with
// its own store, while the backend fails requests at random. Each device edits, moves,
// deletes and creates cards and folders between its rounds and logs every edit the
// backend acknowledged. Afterwards, with the failures off, each device settles (rounds
// until nothing is left to send) and writes what it holds; the two and the server must
// then hold the same folders and cards, with no card twice and no acknowledged edit lost
// except to a newer version or a deletion.
namespace SyncSoak {

struct Device {
    QUrl baseURL;
    // The device's store, preferences, acknowledgement log and final state live here.
    QString directory;
    QString name;
    quint32 seed = 1;
    int rounds = 0;
    // Rounds until clean, then the state file; no edits.
    bool settle = false;

    QStringList arguments() const;
    static Device parse(const QStringList& arguments);
};

// The body of a device process; the exit code.
int runDevice(const Device& device);

struct Report {
    QStringList problems;
    int folders = 0;
    int cards = 0;
    int acknowledgedEdits = 0;
    int rounds = 0;
    int injectedFaults = 0;
    qint64 elapsedMs = 0;
};

struct Run {
    int roundsPerDevice = 500;
    quint32 seed = 1;
    // Share of requests that fail while the devices edit.
    double faultRate = 0.08;
    QString directory;
    int timeoutMs = 120'000;
};

// Starts a device process with these arguments (its own program, in its device mode).
using StartDevice = std::function<QProcess*(const QStringList&)>;

// The whole soak on this thread's event loop: the fake backend with failures on, both
// devices editing side by side, the failures off, each device settling in turn (twice),
// then the comparison.
Report run(const Run& run, const StartDevice& start);

// Compares both devices' state files with the server's live records, and checks every
// acknowledged edit against the server.
Report compare(const FakeBackend& backend, const QStringList& deviceDirectories);

} // namespace SyncSoak
} // namespace pinora::testing
