#include "LibraryChanges.h"

#include "ClipCard.h"
#include "Folder.h"
#include "ModelContext.h"
#include "TestSupport.h"
#include "support/ChildOutput.h"
#include "support/MemoryStore.h"

#include "support/EventWaits.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

struct ChangeCounter {
    ChangeCounter()
    {
        QObject::connect(&LibraryChanges::instance(), &LibraryChanges::changed, &context,
                         [this] { ++count; });
    }
    // Waits for the first change, then long enough to catch a duplicate.
    int settle()
    {
        pinora::testing::waitUntil([this] { return count > 0; }, 10000);
        pinora::testing::runEventsFor(400);
        return count;
    }
    QObject context;
    int count = 0;
};

// Child: observes library changes, says "ready", exits with the number it heard.
int countLibraryChanges(const QStringList&)
{
    LibraryChanges::observe();
    ChangeCounter counter;
    printf("ready\n");
    fflush(stdout);
    return counter.settle();
}
PINORA_CHILD_ROLE("count-library-changes", countLibraryChanges);

} // namespace

TEST(LibraryChanges, PostFromOneProcessArrivesOnceInAnother)
{
    pinora::testing::ChildProcess child(
        pinora::testing::startChild(QStringLiteral("count-library-changes")));
    ASSERT_TRUE(pinora::testing::readUntil(*child, "ready").contains("ready"));
    LibraryChanges::post();
    ASSERT_TRUE(child->waitForFinished(20000));
    EXPECT_EQ(child->exitCode(), 1);
}

TEST(LibraryChanges, ObservingProcessHearsEachPostOnceHoweverOftenItObserves)
{
    // Posts of earlier tests may still be on their way here.
    pinora::testing::runEventsFor(300);
    LibraryChanges::observe();
    LibraryChanges::observe();
    ChangeCounter counter;
    LibraryChanges::post();
    EXPECT_EQ(counter.settle(), 1);
}

namespace {

// What the context's did-save told about its next save.
SavedChanges nextSave(ModelContext& context)
{
    SavedChanges heard;
    const auto connection = QObject::connect(&context, &ModelContext::didSave,
                                             [&](const SavedChanges& changes) { heard = changes; });
    EXPECT_TRUE(context.save().ok());
    QObject::disconnect(connection);
    return heard;
}

} // namespace

// Listeners such as the menu bar refresh their folder list only for saves that touch
// folders, so a save of cards alone must not claim to, and a folder's removal must.
TEST(SavedChanges, SaysWhichModelsASaveTouched)
{
    auto context = pinora::testing::memoryContext();
    auto folder = Folder::make(QStringLiteral("Inbox"), 0);
    auto first = ClipCard::make(QString(), QStringLiteral("a"), ClipType::text, folder);
    auto second = ClipCard::make(QString(), QStringLiteral("b"), ClipType::text, folder);
    context->insert(first);
    context->insert(second);
    ASSERT_TRUE(context->save().ok());

    second->setTitle(QStringLiteral("renamed"));
    first->setTitle(QStringLiteral("renamed too"));
    const SavedChanges cardsOnly = nextSave(*context);
    EXPECT_EQ(cardsOnly.updated, (QList<PersistentIdentifier>{second->persistentModelID(),
                                                              first->persistentModelID()}));
    EXPECT_TRUE(cardsOnly.touches<ClipCard>());
    EXPECT_FALSE(cardsOnly.touches<Folder>());
    EXPECT_FALSE(cardsOnly.isUnknown());

    const auto folderID = folder->persistentModelID();
    context->remove(folder);
    const SavedChanges folderGone = nextSave(*context);
    EXPECT_TRUE(folderGone.touches<Folder>());
    EXPECT_TRUE(folderGone.deleted.contains(folderID));
    EXPECT_TRUE(folderGone.deleted.contains(first->persistentModelID()));
    EXPECT_TRUE(folderGone.inserted.isEmpty());
}

// A save that names nothing may have changed anything: listeners must refresh.
TEST(SavedChanges, EmptyChangesAreUnknown)
{
    const SavedChanges none;
    EXPECT_TRUE(none.isUnknown());
    EXPECT_FALSE(none.touches<ClipCard>());
    EXPECT_FALSE(none.touches<Folder>());
}
