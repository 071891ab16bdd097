/*
 * Drives the scheduler that decides which saves concern the widget and gathers them into one
 * reload after a quiet period. The context's didSave signal hands each save to the scheduler,
 * which compares the signature of an updated object with the last one it knew and restarts the
 * delay if they differ. In the fixture that delay runs on a hand-moved clock, so clock.starts
 * shows which saves scheduled something and reloads shows what came of it. Two tests at the end
 * use the real timer and the real cross-process signal.
 */
#include "WidgetReloadScheduler.h"
#include "WidgetRefresh.h"

#include "ClipCard.h"
#include "CrossProcessSignals.h"
#include "Folder.h"
#include "ModelContext.h"
#include "TestSupport.h"
#include "support/EventWaits.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

#include <QObject>

namespace pinora {
namespace {

using namespace std::chrono_literals;

// A delay on a clock the test moves by hand.
struct ManualClock {
    std::chrono::milliseconds now{0};
    // Empty while no delay is running.
    std::optional<std::chrono::milliseconds> deadline;
    std::function<void()> fire;
    // Counts every start, including one that replaces a delay still running.
    int starts = 0;

    void advance(std::chrono::milliseconds step)
    {
        now += step;
        if (deadline && *deadline <= now) {
            // Cleared before the callback runs, so a callback that starts a new delay does not
            // have its deadline wiped.
            deadline.reset();
            fire();
        }
    }
};

class ManualDelay final : public WidgetReloadScheduler::Delay {
public:
    explicit ManualDelay(ManualClock& clock) : m_clock(clock) {}
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        ++m_clock.starts;
        // A second start overwrites the deadline and the callback, which is what pushes the reload
        // back during a burst.
        m_clock.deadline = m_clock.now + delay;
        m_clock.fire = std::move(fire);
    }
    // The callback stays stored, but without a deadline advance never calls it.
    void cancel() override { m_clock.deadline.reset(); }

private:
    ManualClock& m_clock;
};

class WidgetReloadSchedulerTest : public ::testing::Test {
protected:
    WidgetReloadSchedulerTest()
    {
        // The lambda looks up scheduler at each save, so relaunch can put in a new one without
        // connecting again.
        QObject::connect(
            context.get(), &ModelContext::didSave, context.get(),
            [this](const SavedChanges& changes) { scheduler->didSave(context.get(), changes); });
        card = ClipCard::make(QStringLiteral("Title"), QStringLiteral("content"), ClipType::text,
                              folder);
        // This save makes the card's signature known to the scheduler. It also starts a delay,
        // which keeps running; only the count goes back to 0.
        context->insert(card);
        save();
        clock.starts = 0;
    }

    // A scheduler as the program has right after launch: no signature known yet.
    void relaunch()
    {
        scheduler = std::make_unique<WidgetReloadScheduler>(
            1500ms, [this] { ++reloads; }, std::make_unique<ManualDelay>(clock));
        clock.starts = 0;
    }

    // ASSERT_TRUE returns from save alone, so after a failed save the calling test is marked as
    // failed but continues.
    void save() { ASSERT_TRUE(context->save()); }

    // Saves after `change` and tells whether the save restarted the debounce.
    bool scheduledBy(const std::function<void()>& change)
    {
        const int before = clock.starts;
        change();
        save();
        return clock.starts > before;
    }

    // Declared before scheduler, whose delay keeps a reference to it, so the clock is built first
    // and destroyed last.
    ManualClock clock;
    int reloads = 0;
    std::unique_ptr<WidgetReloadScheduler> scheduler = std::make_unique<WidgetReloadScheduler>(
        1500ms, [this] { ++reloads; }, std::make_unique<ManualDelay>(clock));
    std::unique_ptr<ModelContext> context = testing::memoryContext();
    std::shared_ptr<Folder> folder = Folder::make(QStringLiteral("Inbox"), 0);
    std::shared_ptr<ClipCard> card;
};

TEST_F(WidgetReloadSchedulerTest, BurstOfSavesReloadsOnceAfterTheLast)
{
    // Scheduling at 0, 500 and 1000 ms leaves the deadline at 2500, and the loop ends at 1500.
    // Another 999 ms reaches 2499 without a reload, and the last millisecond triggers it.
    for (int i = 0; i < 3; ++i) {
        scheduler->schedule();
        clock.advance(500ms);
    }
    EXPECT_EQ(reloads, 0);
    clock.advance(999ms);
    EXPECT_EQ(reloads, 0);
    clock.advance(1ms);
    EXPECT_EQ(reloads, 1);
    clock.advance(10s);
    EXPECT_EQ(reloads, 1);
}

TEST_F(WidgetReloadSchedulerTest, FirstUpdateAfterLaunchReloadsThenOnlyShownPropertiesDo)
{
    relaunch();
    // The content is not part of the signature, but with no earlier signature to compare, the
    // first update has to count as a change. The second one then compares equal.
    EXPECT_TRUE(scheduledBy([&] { card->setContent(QStringLiteral("other")); }));
    EXPECT_FALSE(scheduledBy([&] { card->setContent(QStringLiteral("third")); }));
    EXPECT_FALSE(scheduledBy([&] {
        card->setNeedsSync(false);
        card->setServerKnown(true);
    }));
}

TEST_F(WidgetReloadSchedulerTest, ShownCardPropertiesReload)
{
    auto other = Folder::make(QStringLiteral("Work"), 1);
    context->insert(other);
    save();
    // The result does not matter; the save makes sure the card's current signature is known before
    // single properties are changed.
    scheduledBy([&] { card->setContent(QStringLiteral("known")); });

    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"title", [&] { card->setTitle(QStringLiteral("New title")); }},
        {"previewText", [&] { card->setPreviewText(QStringLiteral("preview")); }},
        {"sortKey", [&] { card->setSortKey(QStringLiteral("a0")); }},
        {"lastUsedAt", [&] { card->setLastUsedAt(QDateTime::currentDateTimeUtc()); }},
        {"folder",
         [&] {
             card->setFolder(other);
             card->setFolderID(other->id());
         }},
        {"type", [&] { card->setTypeRawValue(QStringLiteral("link")); }},
        {"deletedAt", [&] { card->setDeletedAt(QDateTime::currentDateTimeUtc()); }},
        {"deletedAt cleared", [&] { card->setDeletedAt(std::nullopt); }},
    };
    // The changes build on each other on the same card, so their order counts: clearing deletedAt
    // is only a change because the entry before it set a date.
    for (const auto& c : changes)
        EXPECT_TRUE(scheduledBy(c.change)) << c.name;
}

TEST_F(WidgetReloadSchedulerTest, FolderNameAndOrderReloadButItsUpdateDateDoesNot)
{
    // Makes the folder's signature known through an update. Without a known signature, a mere
    // change of date could not be told from a real one.
    scheduledBy([&] { folder->setUpdatedAt(QDateTime::currentDateTimeUtc().addSecs(-5)); });
    EXPECT_TRUE(scheduledBy([&] { folder->setName(QStringLiteral("Renamed")); }));
    EXPECT_TRUE(scheduledBy([&] { folder->setSortOrder(7); }));
    EXPECT_FALSE(scheduledBy([&] { folder->setUpdatedAt(QDateTime::currentDateTimeUtc()); }));
}

TEST_F(WidgetReloadSchedulerTest, InsertionsAndDeletionsAlwaysReload)
{
    EXPECT_TRUE(scheduledBy([&] {
        context->insert(
            ClipCard::make(QStringLiteral("b"), QStringLiteral("b"), ClipType::text, folder));
    }));
    EXPECT_TRUE(scheduledBy([&] { context->remove(card); }));
}

TEST_F(WidgetReloadSchedulerTest, SavesThatNameNothingOrComeFromNoContextReload)
{
    // A save that does not say what changed cannot be ruled out, so it schedules a reload.
    scheduler->didSave(context.get(), SavedChanges{});
    EXPECT_EQ(clock.starts, 1);
    SavedChanges updated;
    updated.updated = {card->persistentModelID()};
    // Without a context the identifier cannot be turned into a card, so there is no signature to
    // compare.
    scheduler->didSave(nullptr, updated);
    EXPECT_EQ(clock.starts, 2);
}

TEST_F(WidgetReloadSchedulerTest, UnregisteredUpdatedCardCountsAsChangedAndForgetsItsSignature)
{
    SavedChanges updated;
    updated.updated = {card->persistentModelID()};
    // Known since its insertion and unchanged.
    scheduler->didSave(context.get(), updated);
    EXPECT_EQ(clock.starts, 0);

    // A separate store that does not have the card, so looking up its identifier finds nothing.
    auto other = testing::memoryContext();
    scheduler->didSave(other.get(), updated);
    EXPECT_EQ(clock.starts, 1);
    // The signature was dropped, so the card's next save reloads although nothing changed.
    scheduler->didSave(context.get(), updated);
    EXPECT_EQ(clock.starts, 2);
    // The save before this one stored the signature again, so an unchanged card is quiet once
    // more.
    scheduler->didSave(context.get(), updated);
    EXPECT_EQ(clock.starts, 2);
}

TEST_F(WidgetReloadSchedulerTest, EqualSignaturesNeedEqualPresence)
{
    auto a = ClipCard::make(QStringLiteral("t"), QStringLiteral("c"), ClipType::text, folder);
    auto b = ClipCard::make(QStringLiteral("t"), QStringLiteral("c"), ClipType::text, folder);
    // Identifier and dates are copied so that two cards made separately describe the same state.
    b->setId(a->id());
    b->setCreatedAt(a->createdAt());
    b->setUpdatedAt(a->updatedAt());
    EXPECT_EQ(WidgetReloadScheduler::signature(*a), WidgetReloadScheduler::signature(*b));
    a->setLastUsedAt(std::nullopt);
    // A present but invalid date against no date at all. If both were written the same way into
    // the signature, the step from one to the other would go unnoticed.
    b->setLastUsedAt(QDateTime());
    EXPECT_NE(WidgetReloadScheduler::signature(*a), WidgetReloadScheduler::signature(*b));
}

TEST(WidgetReloadTimer, ProgramDelayReloadsOnce)
{
    int reloads = 0;
    // No delay object is passed, so the scheduler uses its own timer. The 30 ms of events after
    // the first reload are six times the delay, enough for a second reload to show if both calls
    // had been kept.
    WidgetReloadScheduler scheduler(5ms, [&] { ++reloads; });
    scheduler.schedule();
    scheduler.schedule();
    EXPECT_TRUE(testing::waitUntil([&] { return reloads == 1; }));
    testing::runEventsFor(30);
    EXPECT_EQ(reloads, 1);
}

TEST(WidgetRefresh, ReloadPostsTheSignalOfTheWidgetKind)
{
    // The full name is spelled out because processes find each other by it: a change on one side
    // alone would break the reload.
    EXPECT_EQ(WidgetRefresh::reloadSignalName(),
              QStringLiteral("com.brackwell.Pinora.widgetReload.QuickCopyWidget"));
    QObject observer;
    int heard = 0;
    // The observer is in place before the signal is posted. Delivery goes through the event loop,
    // so the test waits for it instead of checking right after reload().
    CrossProcessSignals::observe(WidgetRefresh::reloadSignalName(), &observer, [&] { ++heard; });
    WidgetRefresh::reload();
    EXPECT_TRUE(testing::waitUntil([&] { return heard == 1; }));
}

} // namespace
} // namespace pinora
