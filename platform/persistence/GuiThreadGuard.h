#pragma once

#include <QString>

#include <chrono>
#include <functional>

// Keeps large reads and long statements off the GUI thread. Test programs install handlers
// that fail the running test with the caller's stack; the program itself installs none, so
// a read costs one comparison of its size and a statement one look at a flag.
namespace pinora::GuiThreadGuard {

// A card body above this many bytes is too large to read where the window waits on it.
inline constexpr qsizetype largeBodyBytes = 1024 * 1024;

// A statement, or one step of it, may take this much of the GUI thread: one frame.
inline constexpr std::chrono::milliseconds longStatement{16};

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

// Times one SQLite statement or step on the application's main thread while a statement
// handler is installed, and hands it to the handler when it took longer than longStatement.
// What is timed is the thread's own CPU time: a thread that waits (for the disk, for a
// lock) or that a busy machine leaves without a core for a while is not charged for it, so
// a statement is judged by the work it does on the GUI thread, the same on an idle machine
// as on a loaded one.
class StatementTimer {
public:
    StatementTimer();
    // `sql` is the statement's text, as the report names it.
    void finish(const char* sql) const;

private:
    qint64 m_startedNs = -1;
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
