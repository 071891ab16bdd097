#pragma once

#include <QString>

#include <chrono>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// Keeps large reads and long statements off the GUI thread. Test programs install handlers
// that fail the running test with the caller's stack; the program itself installs none, so
// a read costs one comparison of its size and a statement one look at a flag.
namespace pinora::GuiThreadGuard {

// A card body above this many bytes is too large to read where the window waits on it.
inline constexpr qsizetype largeBodyBytes = 1024 * 1024;

// A statement, or one step of it, may take this much of the GUI thread: one frame.
inline constexpr std::chrono::milliseconds longStatement{16};

// What SQLite did for one statement or step: the pages it read (from its cache or from the
// file) and wrote, and the instructions its virtual machine ran.
struct StatementWork {
    qint64 pagesRead = 0;
    qint64 pagesWritten = 0;
    qint64 steps = 0;
};

// How long `work` keeps a thread of a desktop machine busy, measured on one: about 3 µs
// a page read, 15 µs a page written and 0.05 µs an instruction.
std::chrono::microseconds estimatedTime(const StatementWork& work);

// Gets what was read (or run) and the stack of the reader.
using Handler = std::function<void(const QString& what, const QString& stack)>;

// Replaces the handler of large reads; an empty one turns that guard off.
void setHandler(Handler handler);

// Hands a read of `bytes` to the handler when it is larger than largeBodyBytes and runs
// on the application's main thread.
void checkBodyRead(qsizetype bytes, const char* what);

// Replaces the handler of long statements; an empty one turns that guard off, and with it
// the timing of every statement.
void setStatementHandler(Handler handler);

// Watches one SQLite statement or step on the application's main thread while a statement
// handler is installed, and hands it to the handler when the work it did would take longer
// than longStatement. The work is counted, not timed: the same statement on the same data
// costs the same on an idle machine as on a busy one, where a thread's own CPU time grows
// with what the other cores do to its caches, so a test passes or fails the same way on
// every run.
class StatementWatch {
public:
    // `statement` is the one about to be stepped on `db`.
    StatementWatch(sqlite3* db, sqlite3_stmt* statement);
    void finish() const;

private:
    StatementWork done() const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_watching = false;
    StatementWork m_before;
    qint64 m_startedNs = 0;
};

// Lets the calling thread read large bodies, and run the long statements that reading them
// takes, while it lives: for tests that read a body on purpose to look at what was stored.
class AllowLargeReads {
public:
    AllowLargeReads();
    ~AllowLargeReads();
    AllowLargeReads(const AllowLargeReads&) = delete;
    AllowLargeReads& operator=(const AllowLargeReads&) = delete;
};

// Lets the calling thread run long statements while it lives: for tests that fill a store
// on purpose before they look at what the program does with it.
class AllowLongStatements {
public:
    AllowLongStatements();
    ~AllowLongStatements();
    AllowLongStatements(const AllowLongStatements&) = delete;
    AllowLongStatements& operator=(const AllowLongStatements&) = delete;
};

} // namespace pinora::GuiThreadGuard
