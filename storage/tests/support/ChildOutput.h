#pragma once

#include <QByteArray>
#include <QProcess>

#include <memory>

namespace pinora::testing {

// Reads a child's output until it contains `marker` (or the child ends or time runs out);
// gives everything read so far.
QByteArray readUntil(QProcess& child, const QByteArray& marker, int timeoutMs = 15000);

// Stops a child that is still running and reaps it.
struct ChildKiller {
    void operator()(QProcess* child) const;
};
using ChildProcess = std::unique_ptr<QProcess, ChildKiller>;

} // namespace pinora::testing
