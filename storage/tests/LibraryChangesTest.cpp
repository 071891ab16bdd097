#include "LibraryChanges.h"

#include "TestSupport.h"
#include "support/ChildOutput.h"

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
