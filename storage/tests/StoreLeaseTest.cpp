/*
 * Checks how processes and threads share one store on disk through lock files beside it, one for
 * each purpose. The tests take leases directly, run bodies under the write lease, or wait for a
 * lease through the event loop. Rivals are child processes that print "held" once they own a
 * lease, so a test goes on only after the conflict exists. Acquiring has three outcomes that the
 * tests keep apart: an error, an empty optional when the lease is taken, and a lease that lasts as
 * long as its object.
 */
#include "StoreLease.h"
#include "StoreWrite.h"

#include "GuiThreadWaits.h"
#include "ModelContainer.h"
#include "ModelContext.h"

#include "TestSupport.h"
#include "support/ChildOutput.h"
#include "support/LeaseHolder.h"

#include "support/EventWaits.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; holdLeaseAndSpawn passes it on as the environment
// of the program it starts.
extern char** environ;

using namespace pinora;
using pinora::testing::ChildProcess;

namespace {

ModelConfiguration storeAt(const QString& path)
{
    ModelConfiguration configuration;
    configuration.url = path;
    return configuration;
}

ModelConfiguration storeIn(const QString& directory)
{
    return storeAt(directory + QStringLiteral("/Pinora.store"));
}

ModelConfiguration freshStore()
{
    return storeIn(pinora::testing::makeTempDir());
}

// In a child: the lease <purpose> (args[1]) of the store at args[0], if it is free.
std::optional<StoreLease> takeLease(const QStringList& args)
{
    // A failed open and a lease held elsewhere both come back as nullopt here, so a child role
    // can't tell them apart.
    auto lease = StoreLease::acquire(storeAt(args.value(0)), args.value(1));
    return lease ? std::move(*lease) : std::nullopt;
}

// Child: holds the lease like "hold-lease", starts a long-running program of its own
// (as the app starts a browser) and says "held <pid of that program>".
int holdLeaseAndSpawn(const QStringList& args)
{
    // The lease lives until this function returns or the process dies, so it is still held while
    // the spawned program starts and during the long sleep below.
    const auto lease = takeLease(args);
    if (!lease)
        return 2;
    pid_t pid = 0;
    char sleepName[] = "sleep";
    char duration[] = "60";
    char* argv[] = {sleepName, duration, nullptr};
    // posix_spawnp returns the error number instead of setting errno, so zero alone means the
    // program was started.
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0)
        return 3;
    printf("held %d\n", int(pid));
    // Output to a pipe is buffered in full; without the flush the parent would not see "held"
    // until after the sleep.
    fflush(stdout);
    QThread::msleep(60000);
    return 0;
}
PINORA_CHILD_ROLE("hold-lease-and-spawn", holdLeaseAndSpawn);

ChildProcess startHolder(const QString& role, const QStringList& args, QByteArray* output = nullptr)
{
    QByteArray said;
    ChildProcess child = pinora::testing::startLeaseHolder(role, args, &said);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the child.
    EXPECT_TRUE(said.contains("held")) << said.toStdString();
    if (output)
        *output = said;
    return child;
}

// Probes without keeping anything: a lease it gets is released when the local goes out of scope on
// return. False means either that the lease is taken or that acquiring failed, so a test that
// cares about the error has to call acquire itself.
bool canTake(const ModelConfiguration& configuration, const QString& purpose)
{
    auto lease = StoreLease::acquire(configuration, purpose);
    return lease && lease->has_value();
}

} // namespace

TEST(StoreLease, InMemoryStoreNeedsNoLockFile)
{
    const QString directory = pinora::testing::makeTempDir();
    ModelConfiguration configuration = storeIn(directory);
    configuration.isStoredInMemoryOnly = true;

    auto lease = StoreLease::acquire(configuration, StoreLease::writePurpose);
    ASSERT_TRUE(lease && lease->has_value());
    // The lease exists but has no descriptor behind it, as nothing was opened; the empty directory
    // below confirms that neither the lease nor the write left a file.
    EXPECT_FALSE((*lease)->descriptor());
    EXPECT_EQ(StoreWrite::withLock(configuration, [] { return 5; }).value(), 5);
    EXPECT_TRUE(QDir(directory).isEmpty());
}

TEST(StoreLease, LockFileLiesBesideTheStoreAndIsPrivate)
{
    const ModelConfiguration configuration = freshStore();
    // Creates the lock file as a side effect. The lease is already released when stat runs, so the
    // file has to outlast it.
    ASSERT_TRUE(canTake(configuration, StoreLease::syncPurpose));
    // Spelled out by hand, because processes exclude each other only if they agree on this name:
    // Pinora.store with the sync purpose gives Pinora.store.sync.lock.
    const QString path = configuration.url + QStringLiteral(".sync.lock");
    EXPECT_EQ(StoreLease::lockFilePath(configuration, StoreLease::syncPurpose), path);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which must be exactly read and
    // write for the owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(StoreLease, SamePurposeIsExclusiveEvenInOneProcessOtherPurposeIsNot)
{
    const ModelConfiguration configuration = freshStore();
    {
        // The inner block bounds this lease: both probes run while it is held, and the one after
        // the block runs once its destructor has let go.
        auto first = StoreLease::acquire(configuration, StoreLease::writePurpose);
        ASSERT_TRUE(first && first->has_value());
        EXPECT_FALSE(canTake(configuration, StoreLease::writePurpose));
        EXPECT_TRUE(canTake(configuration, StoreLease::syncPurpose));
    }
    EXPECT_TRUE(canTake(configuration, StoreLease::writePurpose));
}

// StoreWrite::withLock waits for the lease on the caller's thread: it is the write of
// worker threads and other processes, which these tests play from their own thread.
TEST(StoreWrite, BodyResultComesBackInItsOwnShape)
{
    GuiThreadWaits::AllowWaits workerSide;
    const ModelConfiguration configuration = freshStore();
    bool ran = false;
    // A body that returns nothing yields a Status, and one that returns a plain value yields a
    // Result around it.
    const Status none = StoreWrite::withLock(configuration, [&] { ran = true; });
    EXPECT_TRUE(none.ok());
    EXPECT_TRUE(ran);
    EXPECT_EQ(StoreWrite::withLock(configuration, [] { return QStringLiteral("v"); }).value(),
              QStringLiteral("v"));
    const Error saveFailed{QStringLiteral("sqlite"), 19, QStringLiteral("constraint")};
    // A body that already returns a Result is not wrapped a second time, and its error arrives
    // unchanged, with domain, code and message.
    const Result<int> failed =
        StoreWrite::withLock(configuration, [&]() -> Result<int> { return saveFailed; });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), saveFailed);
}

TEST(StoreWrite, NestedWriteRunsAtOnceAndTheLeaseEndsWithTheOuterBody)
{
    GuiThreadWaits::AllowWaits workerSide;
    const ModelConfiguration configuration = freshStore();
    const Result<int> outer = StoreWrite::withLock(configuration, [&] {
        EXPECT_TRUE(StoreWrite::isHeld(configuration));
        EXPECT_FALSE(canTake(configuration, StoreLease::writePurpose));
        // The inner body gives 1 and the outer adds 1, hence 2. Had the inner call queued for the
        // lease its own thread holds, it would have ended busy with no value to add.
        return StoreWrite::withLock(configuration, [] { return 1; }).value() + 1;
    });
    EXPECT_EQ(outer.value(), 2);
    EXPECT_FALSE(StoreWrite::isHeld(configuration));
    EXPECT_TRUE(canTake(configuration, StoreLease::writePurpose));

    // The lease and the held mark must also go when the body leaves by an exception, which itself
    // reaches the caller.
    EXPECT_THROW(
        StoreWrite::withLock(configuration, []() -> int { throw std::runtime_error("x"); }),
        std::runtime_error);
    EXPECT_FALSE(StoreWrite::isHeld(configuration));
    EXPECT_TRUE(canTake(configuration, StoreLease::writePurpose));
}

TEST(StoreWrite, OtherThreadIsNotNestedInThisThreadsWrite)
{
    GuiThreadWaits::AllowWaits workerSide;
    const ModelConfiguration configuration = freshStore();
    StoreWrite::withLock(configuration, [&] {
        // Starts as an error with code 0, so if the thread never assigned its result the EBUSY
        // check below would fail.
        Result<int> fromThread = posixError(0);
        std::unique_ptr<QThread> thread(QThread::create(
            [&] { fromThread = StoreWrite::withLock(configuration, [] { return 1; }); }));
        thread->start();
        // Blocks inside the outer body, so the lease stays held for the whole attempt of the other
        // thread.
        thread->wait();
        ASSERT_FALSE(fromThread.ok());
        EXPECT_EQ(fromThread.error().code, EBUSY);
    });
}

TEST(StoreWrite, WriteHeldByAnotherProcessIsBusyAfterAboutASecond)
{
    GuiThreadWaits::AllowWaits workerSide;
    const ModelConfiguration configuration = freshStore();
    ChildProcess holder =
        startHolder(QStringLiteral("hold-lease"), {configuration.url, StoreLease::writePurpose});
    EXPECT_FALSE(canTake(configuration, StoreLease::writePurpose));

    bool ran = false;
    QElapsedTimer clock;
    clock.start();
    const Status status = StoreWrite::withLock(configuration, [&] { ran = true; });
    const qint64 waited = clock.elapsed();

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), posixError(EBUSY));
    // Pins the number as well as the constant.
    EXPECT_EQ(status.error().code, 16);
    EXPECT_FALSE(ran);
    // Leaves 100 ms of slack below a second. There is no upper bound, so a slow machine doesn't
    // fail the test.
    EXPECT_GE(waited, 900);
}

TEST(StoreWrite, WriteRunsOnceAnotherProcessLetsGoWithinTheSecond)
{
    GuiThreadWaits::AllowWaits workerSide;
    const ModelConfiguration configuration = freshStore();
    ChildProcess holder =
        startHolder(QStringLiteral("hold-lease"),
                    {configuration.url, StoreLease::writePurpose, QStringLiteral("200")});
    bool ran = false;
    // Succeeds only if the holder lets go within the roughly one second that withLock keeps
    // trying.
    EXPECT_TRUE(StoreWrite::withLock(configuration, [&] { ran = true; }).ok());
    EXPECT_TRUE(ran);
}

namespace {

Result<StoreLease> finishedWait(StoreLeaseWait* wait)
{
    // Runs the event loop while it polls, which the timers in these tests depend on. The 15
    // seconds exceed the longest lease timeout used here, 10 seconds, so a wait that times out is
    // reported by its own EBUSY result and not by this check.
    EXPECT_TRUE(pinora::testing::waitUntil([wait] { return wait->isFinished(); }, 15000));
    return wait->takeResult();
}

} // namespace

TEST(StoreLease, HolderKilledOrItsOwnChildrenLeftBehindBlockNothing)
{
    const ModelConfiguration configuration = freshStore();
    {
        ChildProcess holder = startHolder(QStringLiteral("hold-lease"),
                                          {configuration.url, StoreLease::writePurpose});
        EXPECT_FALSE(canTake(configuration, StoreLease::writePurpose));
        ::kill(pid_t(holder->processId()), SIGKILL);
        // SIGKILL returns before the process is gone; the lease may be probed only after the child
        // has ended and its descriptors are closed.
        holder->waitForFinished(5000);
        EXPECT_TRUE(canTake(configuration, StoreLease::writePurpose));
    }
    // The holder started a program of its own and died; that program must not have
    // inherited the lock file's descriptor.
    QByteArray said;
    ChildProcess holder = startHolder(QStringLiteral("hold-lease-and-spawn"),
                                      {configuration.url, StoreLease::syncPurpose}, &said);
    // From "held 4711" the five characters of "held " are skipped, leaving 4711. Text that doesn't
    // parse gives 0, which the next check must stop: kill with pid 0 would signal the test's own
    // process group.
    const pid_t orphan = pid_t(said.mid(said.indexOf("held ") + 5).trimmed().toInt());
    ASSERT_GT(orphan, 0) << said.toStdString();
    ::kill(pid_t(holder->processId()), SIGKILL);
    holder->waitForFinished(5000);
    // Signal 0 delivers nothing and only tests whether the process exists.
    EXPECT_EQ(::kill(orphan, 0), 0) << "the spawned program should still run";
    // The spawned program shares the holder's descriptor until its exec has closed it,
    // which may end a moment after the holder went on and said "held": the lease is free
    // once that copy is gone, so a writer waiting in line has it while the program runs.
    QObject owner;
    // The limit of 10 seconds is well below the 60 the spawned program sleeps, so getting the
    // lease can't be due to that program ending.
    const auto lease = finishedWait(
        StoreLease::wait(configuration, StoreLease::syncPurpose, std::chrono::seconds(10), &owner));
    EXPECT_TRUE(lease.ok());
    EXPECT_EQ(::kill(orphan, 0), 0) << "the lease came free before the spawned program ended";
    ::kill(orphan, SIGKILL);
}

TEST(StoreLease, LockFileThatCannotBeOpenedFailsAtOnceWithTheOpensErrno)
{
    GuiThreadWaits::AllowWaits workerSide;
    const QString base = pinora::testing::makeTempDir();
    QFile plainFile(base + QStringLiteral("/file"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    const QString readOnly = base + QStringLiteral("/read-only");
    ASSERT_TRUE(QDir().mkdir(readOnly));
    // Mode 0500 allows entering the directory but not creating the lock file in it.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);

    struct Case {
        QString directory;
        int errnoValue;
    };
    const Case cases[] = {
        {base + QStringLiteral("/missing"), ENOENT},
        {base + QStringLiteral("/file"), ENOTDIR},
        {readOnly, EACCES},
    };
    for (const Case& c : cases) {
        if (c.errnoValue == EACCES && ::geteuid() == 0)
            continue; // root writes anywhere
        SCOPED_TRACE(c.directory.toStdString());
        const ModelConfiguration configuration = storeIn(c.directory);
        const auto lease = StoreLease::acquire(configuration, StoreLease::syncPurpose);
        // An open that fails is an error, unlike a lease held elsewhere, which is a success with
        // an empty optional.
        ASSERT_FALSE(lease.ok());
        EXPECT_EQ(lease.error(), posixError(c.errnoValue));

        bool ran = false;
        // withLock hands on the same errno instead of turning it into EBUSY, and the body doesn't
        // run.
        const Status status = StoreWrite::withLock(configuration, [&] { ran = true; });
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), posixError(c.errnoValue));
        EXPECT_FALSE(ran);
    }
}

TEST(StoreLeaseWait, GetsTheLeaseOnceItIsGivenUp)
{
    const ModelConfiguration configuration = freshStore();
    auto held = StoreLease::acquire(configuration, StoreLease::syncPurpose);
    ASSERT_TRUE(held && held->has_value());
    // Fires only while finishedWait runs the event loop. Resetting the optional inside the result
    // destroys the lease, which frees it for the wait.
    QTimer::singleShot(200, [&held] { held->reset(); });

    QObject owner;
    const auto lease = finishedWait(
        StoreLease::wait(configuration, StoreLease::syncPurpose, std::chrono::seconds(10), &owner));
    ASSERT_TRUE(lease.ok());
    EXPECT_TRUE(lease->descriptor());
}

TEST(StoreLeaseWait, EndsBusyAtTheTimeoutOrCancelledWhenAsked)
{
    const ModelConfiguration configuration = freshStore();
    auto held = StoreLease::acquire(configuration, StoreLease::syncPurpose);
    ASSERT_TRUE(held && held->has_value());
    QObject owner;

    // The lease stays held by this test throughout, so this wait can end only by its timeout.
    auto* timedOut = StoreLease::wait(configuration, StoreLease::syncPurpose,
                                      std::chrono::milliseconds(150), &owner);
    const auto busy = finishedWait(timedOut);
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error(), posixError(EBUSY));

    // The timeout is far beyond the cancel at 100 ms, so ECANCELED can't be confused with a wait
    // that ran out.
    auto* cancelled =
        StoreLease::wait(configuration, StoreLease::syncPurpose, std::chrono::seconds(10), &owner);
    int finishedSignals = 0;
    QObject::connect(cancelled, &StoreLeaseWait::finished, [&] { ++finishedSignals; });
    QTimer::singleShot(100, cancelled, [cancelled] { cancelled->cancel(); });
    const auto stopped = finishedWait(cancelled);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), posixError(ECANCELED));
    // Cancelling a wait that has ended must do nothing: the count below stays at 1.
    cancelled->cancel();
    EXPECT_EQ(finishedSignals, 1);
}

TEST(StoreLeaseWait, OpenErrorEndsTheWaitAtOnce)
{
    QObject owner;
    const ModelConfiguration configuration =
        storeIn(pinora::testing::makeTempDir() + QStringLiteral("/missing"));
    // Trying again until the 10 seconds are over would end in EBUSY; ENOENT shows that the open's
    // error ended the wait.
    const auto result = finishedWait(
        StoreLease::wait(configuration, StoreLease::syncPurpose, std::chrono::seconds(10), &owner));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), posixError(ENOENT));
}

TEST(StoreWrite, ContextWritesUnderTheLeaseOfItsContainersStore)
{
    GuiThreadWaits::AllowWaits workerSide;
    const ModelConfiguration configuration = freshStore();
    // An empty schema is enough, as no model is read or written.
    auto container = ModelContainer::open(Schema{}, configuration);
    ASSERT_TRUE(container.ok());
    ModelContext context(*container);
    // Locks by context but checks by configuration, so both have to lead to the same store.
    const Result<bool> held = StoreWrite::withLock(context, [&] {
        return StoreWrite::isHeld(configuration) &&
               !canTake(configuration, StoreLease::writePurpose);
    });
    EXPECT_TRUE(held.value());
    EXPECT_FALSE(StoreWrite::isHeld(configuration));
}

TEST(StoreLease, AWriteUnderALeaseTakenBeforehandNestsAndGivesItUpAfter)
{
    const ModelConfiguration configuration = freshStore();
    auto taken = StoreLease::acquire(configuration, StoreLease::writePurpose);
    ASSERT_TRUE(taken && taken->has_value());
    // The double dereference unwraps the result and then the optional. The lease is moved into the
    // call, which returns the body's plain value without a Result, since there is no lock left to
    // wait for.
    const int result = StoreWrite::withLease(configuration, std::move(**taken), [&] {
        EXPECT_TRUE(StoreWrite::isHeld(configuration));
        // A writer inside runs at once instead of waiting for its own lease.
        return StoreWrite::withLock(configuration, [] { return 7; }).value();
    });
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(StoreWrite::isHeld(configuration));
    // The optional in "taken" still holds a moved-from lease here, so this also shows that such an
    // object no longer keeps the lock.
    EXPECT_TRUE(canTake(configuration, StoreLease::writePurpose));
}
