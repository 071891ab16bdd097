// A store file removed while the program runs is the user's library gone, not room for a new
// one: every writer that comes after fails with the store's own "missing" error, and no file
// appears where the library was.

#include "AwaitTask.h"
#include "BackgroundStoreWork.h"
#include "ClipCard.h"
#include "ClipLocalStore.h"
#include "ClipStore.h"
#include "Folder.h"
#include "LeaseWait.h"
#include "LocalDataErase.h"
#include "ModelContext.h"
#include "PersistenceError.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace pinora;

namespace {

// A card saved through whatever context the writer hands over.
Status saveACard(ModelContext& context)
{
    context.insert(
        ClipCard::make(QStringLiteral("kept"), QStringLiteral("body"), ClipType::text, nullptr));
    return context.save();
}

// The program's store as it runs: open, with a folder saved, and its files then removed
// from under it.
struct RunningStore {
    RunningStore()
    {
        configuration.url = pinora::testing::makeTempDir() + QStringLiteral("/default.store");
        auto opened = ClipStore::makeContainer(configuration);
        EXPECT_TRUE(opened.ok());
        if (!opened)
            return;
        context = std::make_unique<ModelContext>(*opened);
        context->insert(Folder::make(QStringLiteral("Inbox"), 0));
        EXPECT_TRUE(context->save().ok());
        store = std::make_unique<ClipLocalStore>(*context, images);
    }

    void removeFiles() const
    {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(configuration.url + suffix);
        ASSERT_FALSE(QFileInfo::exists(configuration.url));
    }

    ModelConfiguration configuration;
    std::unique_ptr<ModelContext> context;
    ImageStore images{pinora::testing::makeTempDir()};
    std::unique_ptr<ClipLocalStore> store;
};

void expectStoreMissing(const Status& written)
{
    ASSERT_FALSE(written.ok()) << "the write went to a store made in the library's place";
    EXPECT_TRUE(ClipStore::isMissing(written.error()));
    EXPECT_EQ(written.error().domain, PersistenceError::domain);
    EXPECT_EQ(written.error().code, PersistenceError::storeMissing)
        << written.error().message.toStdString();
}

} // namespace

TEST(LostStoreWrites, EveryLaterWriterFailsAsMissingAndMakesNoStore)
{
    using Writer = std::function<Status(RunningStore&)>;
    const struct {
        const char* name;
        Writer write;
    } writers[] = {
        {"a write apart from the window",
         [](RunningStore& running) {
             return pinora::testing::await(userWriteApart(
                 nullptr, *running.context, [](ModelContext& own) { return saveACard(own); }));
         }},
        {"background store work",
         [](RunningStore& running) {
             return pinora::testing::await(BackgroundStoreWork::write(
                 nullptr, *running.store, {}, std::chrono::seconds(5),
                 [](ClipLocalStore& own) { return saveACard(own.context()); }));
         }},
        {"the erase after a sign-out",
         [](RunningStore& running) {
             return pinora::testing::await(LocalDataErase::eraseInBackground(
                 running.configuration, running.images, *running.context, {}));
         }},
        {"the opening of a container",
         [](RunningStore& running) -> Status {
             auto opened = ClipStore::openContainer(running.configuration);
             if (!opened)
                 return opened.error();
             ModelContext own(*opened);
             return saveACard(own);
         }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        RunningStore running;
        ASSERT_TRUE(running.store);
        ASSERT_NO_FATAL_FAILURE(running.removeFiles());

        expectStoreMissing(writer.write(running));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            EXPECT_FALSE(QFileInfo::exists(running.configuration.url + suffix))
                << suffix.toStdString();
    }
}

// A connection kept open across writes (a sync's pull) was made before the files went: it
// must not go on writing into a file nobody will open again, nor make a new one.
TEST(LostStoreWrites, AHeldConnectionNoticesTheFileIsGone)
{
    RunningStore running;
    ASSERT_TRUE(running.store);
    BackgroundStoreWork::HeldConnection held(*running.store);
    const auto write = [&] {
        return pinora::testing::await(
            held.write(nullptr, {}, std::chrono::seconds(5),
                       [](ClipLocalStore& own) { return saveACard(own.context()); }));
    };
    ASSERT_TRUE(write().ok());

    ASSERT_NO_FATAL_FAILURE(running.removeFiles());
    expectStoreMissing(write());
    EXPECT_FALSE(QFileInfo::exists(running.configuration.url));
    pinora::testing::await(held.close());
}

// An emptied store file (a failed restore, a full disk) is no more a writer's to begin anew:
// it stays as it is.
TEST(LostStoreWrites, AnEmptiedStoreFileIsNotGivenASchema)
{
    RunningStore running;
    ASSERT_TRUE(running.store);
    ASSERT_NO_FATAL_FAILURE(running.removeFiles());
    {
        QFile emptied(running.configuration.url);
        ASSERT_TRUE(emptied.open(QIODevice::WriteOnly));
    }
    auto opened = ClipStore::openContainer(running.configuration);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(ClipStore::isMissing(opened.error()));
    EXPECT_EQ(opened.error().code, PersistenceError::missingSchema);
    EXPECT_EQ(QFileInfo(running.configuration.url).size(), 0);

    // The launch's own open is the one that may begin a store.
    EXPECT_TRUE(ClipStore::makeContainer(running.configuration).ok());
}
