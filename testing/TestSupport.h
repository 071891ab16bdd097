#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace pinora::testing {

// The private directory test-env.sh made for this test run (HOME, XDG_* live in it).
QString testRoot();

// A fresh directory under the test root, removed with it.
QString makeTempDir(const QString& prefix = QStringLiteral("case"));

// Runs this very test program as a second process in "child" mode: the child runs
// the function registered under `role` with `args`, then exits with its result.
// Cross-process tests (locks, signals, shared files) use real processes this way.
struct ChildResult {
    int exitCode = -1;
    QByteArray output;
};
ChildResult runChild(const QString& role, const QStringList& args = {}, int timeoutMs = 30000);
QProcess* startChild(const QString& role, const QStringList& args = {});

using ChildMain = int (*)(const QStringList& args);
// Registers a child role; use PINORA_CHILD_ROLE at namespace scope.
bool registerChildRole(const char* role, ChildMain fn);

// Makes a large card body read on the GUI thread fail the running test with the reader's
// stack. Every test program runs with it.
void failTestsOnLargeGuiReads();

// Makes a SQLite statement, or one step of it, that takes the GUI thread longer than a
// frame of its own CPU time fail the running test with its SQL and the caller's stack.
// Every test program runs with it; a fixture that fills a store on purpose opts out with
// GuiThreadGuard::AllowLongStatements.
void failTestsOnLongGuiStatements();

} // namespace pinora::testing

#define PINORA_CHILD_ROLE(role, fn)                                                                \
    static const bool pinora_child_role_##fn = ::pinora::testing::registerChildRole(role, fn)

#include <QByteArray>
#include <ostream>

// Readable QString and QByteArray values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << "bytes(" << b.size() << ") \"" << b.left(200).toStdString() << '"';
}
