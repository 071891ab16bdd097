#include "ImageStore.h"
#include "SyncPreferences.h"
#include "UsageLedger.h"
#include "WidgetInstallation.h"

#include "TestSupport.h"
#include "support/ContainerFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace pinora;
using namespace std::chrono_literals;

namespace {

const QUuid instanceID = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));

// One of the container's files that every process of the user can replace, and a read of
// it that must come back at once, with a failure, when a FIFO is found there.
struct Case {
    const char* name;
    std::function<QString(const QString& container)> path;
    // True when the read reported the FIFO as a failure (and not as content).
    std::function<bool(const QString& container)> readFails;
};

ImageStore blobs(const QString& container)
{
    return ImageStore(QDir(container).filePath(QStringLiteral("blobs")));
}

void makeFifo(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
}

// A reader stuck in open() on the FIFO gets a writer, and then end of file.
void releaseReader(const QString& fifo)
{
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// A FIFO where the ledger, a sync marker, a widget record or an image should be must not
// hang the reader, which may hold the ledger lock meanwhile and stop every other process.
TEST(ContainerFileReads, FifoInPlaceOfAContainerFileFailsTheReadAtOnce)
{
    const Case cases[] = {
        {"usage ledger", [](const QString&) { return UsageLedger::path().value(); },
         [](const QString&) { return !UsageLedger::store()->load().ok(); }},
        {"usage ledger record", [](const QString&) { return UsageLedger::path().value(); },
         [](const QString&) { return !UsageLedger::record(instanceID); }},
        {"sign-out marker",
         [](const QString& container) {
             return QDir(container).filePath(SyncPreferences::pendingSignOutFileName);
         },
         [](const QString&) { return !SyncPreferences::readPendingSignOut().ok(); }},
        {"owner marker",
         [](const QString& container) {
             return QDir(container).filePath(SyncPreferences::localDataOwnerFileName);
         },
         [](const QString&) { return !SyncPreferences::readLocalDataOwner().ok(); }},
        {"widget record",
         [](const QString&) {
             return QDir(WidgetInstallation::directory().value())
                 .filePath(QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF.json"));
         },
         [](const QString&) {
             const auto found = WidgetInstallation::instances();
             return found.ok() && found->isEmpty();
         }},
        {"image",
         [](const QString& container) {
             return blobs(container).path(instanceID, BlobKind::original);
         },
         [](const QString& container) {
             return !blobs(container).data(instanceID, BlobKind::original);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pinora::testing::FreshContainer container;
        const QString fifo = c.path(container.path());
        makeFifo(fifo);

        std::future<bool> read = std::async(std::launch::async, c.readFails, container.path());
        const bool finished = read.wait_for(5s) == std::future_status::ready;
        if (!finished)
            releaseReader(fifo);
        EXPECT_TRUE(finished) << "the read blocked on the FIFO";
        EXPECT_TRUE(read.get());

        struct stat status {};
        EXPECT_TRUE(::lstat(QFile::encodeName(fifo).constData(), &status) == 0 &&
                    S_ISFIFO(status.st_mode))
            << "the FIFO was moved or replaced";
    }
}
