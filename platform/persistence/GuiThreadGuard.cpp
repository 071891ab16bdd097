#include "GuiThreadGuard.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <execinfo.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>

namespace pinora::GuiThreadGuard {
namespace {

QMutex handlerLock;
Handler installed;
Handler statementHandler;
// Read on every statement of every thread: a flag on its own, so that the program, which
// installs no handler, never takes the lock.
std::atomic<bool> statementsWatched{false};
thread_local int allowances = 0;
thread_local int statementAllowances = 0;

// The stack above the guard's own `skipped` frames.
QString callerStack(int skipped)
{
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count),
                                                         &std::free);
    QString out;
    for (int i = skipped; i < count; ++i)
        out += QLatin1String("  ") +
               (symbols ? QString::fromLocal8Bit(symbols.get()[i]) : QStringLiteral("?")) +
               QLatin1Char('\n');
    return out;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

qint64 threadCpuNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Bytes this thread read from database files. SQLite reads the overflow pages of a large
// value straight from the file when the file holds their latest version, past its cache and
// its counters, so reads are counted where they reach the file: in a VFS that hands every
// call on to the system's and counts what xRead asked for.
thread_local qint64 fileBytesRead = 0;
constexpr qint64 pageBytes = 4096;

struct CountedFile {
    sqlite3_file base;
    sqlite3_file* real; // allocated right behind this struct
};

sqlite3_vfs* systemVfs = nullptr;
sqlite3_io_methods countedMethods{};

sqlite3_file* realOf(sqlite3_file* file)
{
    return reinterpret_cast<CountedFile*>(file)->real;
}

int countedRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    fileBytesRead += amount;
    sqlite3_file* real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

// The rest of the file's methods hand the call on unchanged.
template <auto Member, typename... Args>
int handOn(sqlite3_file* file, Args... arguments)
{
    sqlite3_file* real = realOf(file);
    return (real->pMethods->*Member)(real, arguments...);
}

void shmBarrier(sqlite3_file* file)
{
    sqlite3_file* real = realOf(file);
    real->pMethods->xShmBarrier(real);
}

int countedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* counted = reinterpret_cast<CountedFile*>(file);
    counted->base.pMethods = nullptr;
    counted->real = reinterpret_cast<sqlite3_file*>(counted + 1);
    const int rc = systemVfs->xOpen(systemVfs, name, counted->real, flags, outFlags);
    // SQLite closes a file only when its methods are set, so they stay unset when the open
    // failed without setting the system's.
    if (counted->real->pMethods)
        counted->base.pMethods = &countedMethods;
    return rc;
}

void installCountingVfs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        systemVfs = sqlite3_vfs_find(nullptr);
        countedMethods.iVersion = 3;
        countedMethods.xClose = [](sqlite3_file* file) {
            sqlite3_file* real = realOf(file);
            return real->pMethods->xClose(real);
        };
        countedMethods.xRead = countedRead;
        countedMethods.xWrite = handOn<&sqlite3_io_methods::xWrite, const void*, int,
                                        sqlite3_int64>;
        countedMethods.xTruncate = handOn<&sqlite3_io_methods::xTruncate, sqlite3_int64>;
        countedMethods.xSync = handOn<&sqlite3_io_methods::xSync, int>;
        countedMethods.xFileSize = handOn<&sqlite3_io_methods::xFileSize, sqlite3_int64*>;
        countedMethods.xLock = handOn<&sqlite3_io_methods::xLock, int>;
        countedMethods.xUnlock = handOn<&sqlite3_io_methods::xUnlock, int>;
        countedMethods.xCheckReservedLock =
            handOn<&sqlite3_io_methods::xCheckReservedLock, int*>;
        countedMethods.xFileControl = handOn<&sqlite3_io_methods::xFileControl, int, void*>;
        countedMethods.xSectorSize = handOn<&sqlite3_io_methods::xSectorSize>;
        countedMethods.xDeviceCharacteristics =
            handOn<&sqlite3_io_methods::xDeviceCharacteristics>;
        countedMethods.xShmMap =
            handOn<&sqlite3_io_methods::xShmMap, int, int, int, void volatile**>;
        countedMethods.xShmLock = handOn<&sqlite3_io_methods::xShmLock, int, int, int>;
        countedMethods.xShmBarrier = shmBarrier;
        countedMethods.xShmUnmap = handOn<&sqlite3_io_methods::xShmUnmap, int>;
        countedMethods.xFetch = handOn<&sqlite3_io_methods::xFetch, sqlite3_int64, int, void**>;
        countedMethods.xUnfetch = handOn<&sqlite3_io_methods::xUnfetch, sqlite3_int64, void*>;

        static sqlite3_vfs counting = *systemVfs;
        counting.pNext = nullptr;
        counting.zName = "pinora-counting";
        counting.szOsFile = int(sizeof(CountedFile)) + systemVfs->szOsFile;
        counting.xOpen = countedOpen;
        // Everything but opening a file is the system's own, its pAppData included.
        sqlite3_vfs_register(&counting, 1);
    });
}

Handler handlerOf(const Handler& which)
{
    QMutexLocker locked(&handlerLock);
    return which;
}

} // namespace

void setHandler(Handler handler)
{
    QMutexLocker locked(&handlerLock);
    installed = std::move(handler);
}

void checkBodyRead(qsizetype bytes, const char* what)
{
    if (bytes <= largeBodyBytes || allowances > 0 || !onMainThread())
        return;
    if (const Handler handler = handlerOf(installed))
        // Above this function: checkBodyRead itself and callerStack.
        handler(QStringLiteral("%1 of %2 bytes read on the GUI thread")
                    .arg(QLatin1String(what))
                    .arg(bytes),
                callerStack(2));
}

void setStatementHandler(Handler handler)
{
    // Connections opened from now on count what they read from their files.
    if (handler)
        installCountingVfs();
    QMutexLocker locked(&handlerLock);
    statementsWatched = bool(handler);
    statementHandler = std::move(handler);
}

std::chrono::microseconds estimatedTime(const StatementWork& work)
{
    // Measured with SQLite's own counters against the thread's CPU time on an idle desktop
    // machine: reading a 20 MB body, inserting and deleting thousands of rows, scanning and
    // sorting a table. A page read counts the same from SQLite's cache as from the file,
    // since which it is depends on what other connections wrote meanwhile.
    const qint64 nanoseconds =
        work.pagesRead * 3000 + work.pagesWritten * 15'000 + work.steps * 50;
    return std::chrono::microseconds(nanoseconds / 1000);
}

StatementWatch::StatementWatch(sqlite3* db, sqlite3_stmt* statement)
    : m_db(db), m_statement(statement)
{
    m_watching = statementsWatched.load(std::memory_order_relaxed) && allowances == 0 &&
                 statementAllowances == 0 && onMainThread();
    if (!m_watching)
        return;
    m_before = done();
    m_startedNs = threadCpuNs();
}

StatementWork StatementWatch::done() const
{
    const auto counter = [this](int which) {
        int current = 0;
        int highest = 0;
        sqlite3_db_status(m_db, which, &current, &highest, 0);
        return qint64(current);
    };
    StatementWork work;
    // A page missing from the cache is a read of the file, as is an overflow page read past it.
    work.pagesRead = counter(SQLITE_DBSTATUS_CACHE_HIT) + fileBytesRead / pageBytes;
    work.pagesWritten = counter(SQLITE_DBSTATUS_CACHE_WRITE);
    work.steps = sqlite3_stmt_status(m_statement, SQLITE_STMTSTATUS_VM_STEP, 0);
    return work;
}

void StatementWatch::finish() const
{
    if (!m_watching)
        return;
    const qint64 spentNs = threadCpuNs() - m_startedNs;
    const StatementWork after = done();
    // A statement that was reset since starts its instruction count again.
    const StatementWork work{after.pagesRead - m_before.pagesRead,
                             after.pagesWritten - m_before.pagesWritten,
                             after.steps >= m_before.steps ? after.steps - m_before.steps
                                                           : after.steps};
    const auto estimated = estimatedTime(work);
    if (estimated <= longStatement)
        return;
    if (const Handler handler = handlerOf(statementHandler))
        // Above this function: finish itself and callerStack.
        handler(QStringLiteral("a statement did about %1 ms of work on the GUI thread (%2 pages "
                               "read, %3 written, %4 steps; %5 ms of its CPU time): %6")
                    .arg(estimated.count() / 1000)
                    .arg(work.pagesRead)
                    .arg(work.pagesWritten)
                    .arg(work.steps)
                    .arg(double(spentNs) / 1e6, 0, 'f', 1)
                    .arg(QString::fromUtf8(sqlite3_sql(m_statement)).left(300)),
                callerStack(2));
}

AllowLargeReads::AllowLargeReads()
{
    ++allowances;
}

AllowLargeReads::~AllowLargeReads()
{
    --allowances;
}

AllowLongStatements::AllowLongStatements()
{
    ++statementAllowances;
}

AllowLongStatements::~AllowLongStatements()
{
    --statementAllowances;
}

} // namespace pinora::GuiThreadGuard
