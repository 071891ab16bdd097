/*
 * Drives QuickCopyTimeline with a fake library, an in-memory defaults suite and a retry delay that
 * fires by hand, so no test waits real minutes. A Fixture owns those parts and hands out services
 * bound to them, so timelines built from the same Fixture share one stored selection, one retry
 * state and one list of opened links. A read may land later than the call that asked for it: a
 * test reloads or sets a pin, waits in readsReach, and then looks at the entry, header or cells.
 * Demo timelines are checked for the opposite, that asking them to reload, switch or open has no
 * effect.
 */
#include "QuickCopyTimeline.h"

#include "CrossProcessSignals.h"
#include "ExtensionPreferences.h"
#include "MemoryDefaultsSuite.h"
#include "SelectWidgetFolderIntent.h"
#include "WidgetRefresh.h"

#include <QMutex>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace pinora;
using namespace std::chrono_literals;

namespace {

const QUuid folderA(QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}"));
const QUuid folderB(QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}"));
const QUuid folderC(QStringLiteral("{CCCCCCCC-0000-0000-0000-000000000003}"));

// A delay the test fires by hand.
struct ManualDelay final : WidgetReloadScheduler::Delay {
    // Lives apart from the delay because the timeline takes the ManualDelay by unique_ptr, while
    // the test still has to see what was started and call `fire`.
    struct State {
        std::optional<std::chrono::milliseconds> started;
        std::function<void()> fire;
        // Not reset by cancel, so a test can tell a retry that was started and cancelled from one
        // that never began.
        int starts = 0;
    };
    explicit ManualDelay(std::shared_ptr<State> state) : state(std::move(state)) {}
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        state->started = delay;
        state->fire = std::move(fire);
        ++state->starts;
    }
    // Clears the pending time alone; `fire` and `starts` keep their values. An empty `started`
    // therefore means that no retry is pending.
    void cancel() override { state->started.reset(); }
    std::shared_ptr<State> state;
};

// A library of three folders that shows whichever it is asked for, or fails while told to.
struct FakeLibrary {
    // Atomic, like `reads`, so the test can change or look at it while the loader runs on another
    // thread; `lock` covers `lastFolder`, which is not atomic.
    std::atomic<bool> fails = false;
    std::atomic<int> reads = 0;
    std::optional<QUuid> lastFolder;
    QMutex lock;

    QuickCopyEntry::Loader loader()
    {
        return [this](const std::optional<QUuid>& folder,
                      const std::optional<QUuid>& fallback) -> Result<ExtensionLibraryData> {
            // Counted before the failure check, so failed reads count as well.
            ++reads;
            if (fails)
                return Error{QStringLiteral("posix"), 2, {}};
            QMutexLocker locked(&lock);
            lastFolder = folder;
            const QList<FolderSummary> folders{FolderSummary(folderA, QStringLiteral("A")),
                                               FolderSummary(folderB, QStringLiteral("B")),
                                               FolderSummary(folderC, QStringLiteral("C"))};
            const auto listed = [&](const std::optional<QUuid>& id) {
                return id && (*id == folderA || *id == folderB || *id == folderC);
            };
            // The asked folder wins, then the fallback, then folderA. With no folder asked and
            // folderB as fallback, folderB is shown; if neither is listed, it is folderA.
            const QUuid shown = listed(folder) ? *folder : listed(fallback) ? *fallback : folderA;
            // The card gets a new id at each read, so a test must take the id from the cells of
            // the latest read.
            const QList<ExtensionClip> cards{ExtensionClip(QUuid::createUuid(),
                                                           QStringLiteral("card"), QString(),
                                                           ClipType::text, QString(), false)};
            return ExtensionLibraryData(folders, shown, cards);
        };
    }
};

struct Fixture {
    FakeLibrary library;
    MemoryDefaultsSuite suite;
    std::shared_ptr<ManualDelay::State> retry = std::make_shared<ManualDelay::State>();
    QStringList opened;

    QuickCopyTimeline::Services services()
    {
        // The lambdas hold `this`, so the Fixture has to outlive its timelines. The tests declare
        // it first, which destroys it last.
        QuickCopyTimeline::Services services;
        services.load = library.loader();
        services.selectedFolderID = [this] { return ExtensionPreferences::selectedFolderID(suite); };
        // Runs the real intent: the choice goes into the suite, and WidgetRefresh::reload is
        // handed over as the step that tells the widgets.
        services.switchFolder = [this](const QString& id) {
            SelectWidgetFolderIntent intent;
            intent.folderID = id;
            intent.perform(suite, &WidgetRefresh::reload);
        };
        services.openLink = [this](const QString& link) { opened.append(link); };
        services.retry = std::make_unique<ManualDelay>(retry);
        return services;
    }
};

// Keeps the event loop running for up to ten seconds and gives false on time-out. The count is a
// lower bound, so extra reads also satisfy it.
bool readsReach(const QuickCopyTimeline& timeline, int count)
{
    return QTest::qWaitFor([&] { return timeline.readCount() >= count; }, 10000);
}

} // namespace

TEST(QuickCopyTimeline, AFailedReadRetriesAfterFiveMinutesAndAGoodOneNeverAgain)
{
    Fixture f;
    QuickCopyTimeline timeline(WidgetFamily::medium, f.services());
    f.library.fails = true;
    timeline.reload();
    ASSERT_TRUE(readsReach(timeline, 1));
    EXPECT_TRUE(timeline.readFailed());
    EXPECT_EQ(timeline.header(), QStringLiteral("none"));
    ASSERT_TRUE(f.retry->started);
    // A range and not an exact value, because a little of the five minutes may have passed before
    // the delay was started.
    EXPECT_GT(*f.retry->started, 299s);
    EXPECT_LE(*f.retry->started, 300s);

    f.library.fails = false;
    // Plays the part of the five minutes running out. It leaves `started` set, so the check for an
    // empty `started` below holds only if the timeline called cancel.
    f.retry->fire();
    ASSERT_TRUE(readsReach(timeline, 2));
    EXPECT_FALSE(timeline.readFailed());
    EXPECT_EQ(timeline.visibleCardCount(), 1);
    EXPECT_FALSE(f.retry->started) << "a good entry cancels the retry";
    EXPECT_EQ(f.retry->starts, 1);
}

TEST(QuickCopyTimeline, TheDemonstrationNeverReadsNorOpensAnything)
{
    // Given the services a placed widget has, the gallery's sample still uses none of them.
    Fixture f;
    // Replaces the Fixture's switch with a counter; the other services stay, so a stray read or
    // opened link would show up in `f`.
    int switches = 0;
    QuickCopyTimeline::Services services = f.services();
    services.switchFolder = [&](const QString&) { ++switches; };
    const auto demo = QuickCopyTimeline::demo(WidgetFamily::large, std::move(services));
    const QVariantList cells = demo->cells();
    demo->reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(demo->readCount(), 0);
    EXPECT_EQ(f.library.reads, 0);
    EXPECT_EQ(demo->visibleCardCount(), 4);
    EXPECT_EQ(demo->header(), QStringLiteral("folderName"));
    EXPECT_TRUE(demo->offersTapHint());

    demo->switchFolder(QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
    const QString sampleCard = cells.first().toMap().value(QStringLiteral("id")).toString();
    // Makes sure openCard below gets the id of a card that is really there; with an unknown id the
    // empty list of links would prove nothing.
    ASSERT_EQ(sampleCard, QStringLiteral("00000000-0000-0000-0000-000000000001"));
    demo->openCard(sampleCard);
    QCoreApplication::processEvents();

    EXPECT_EQ(switches, 0) << "a sample tab switches no folder";
    EXPECT_FALSE(ExtensionPreferences::selectedFolderID(f.suite));
    EXPECT_TRUE(f.opened.isEmpty()) << "a sample card opens nothing";
    EXPECT_EQ(f.library.reads, 0);
    EXPECT_EQ(demo->cells(), cells);
}

TEST(QuickCopyTimeline, TheAutomaticChoiceIsNoPin)
{
    Fixture f;
    // folderB differs from the library's last resort, folderA, so showing it proves that the
    // stored selection was used.
    ExtensionPreferences::setSelectedFolderID(folderB, f.suite);
    QuickCopyTimeline automatic(WidgetFamily::small, f.services());
    automatic.setPinnedFolderID(QUuid());
    automatic.reload();
    ASSERT_TRUE(readsReach(automatic, 1));
    EXPECT_FALSE(automatic.pinnedFolderID());
    EXPECT_EQ(automatic.entry().currentFolderID, folderB);
    EXPECT_EQ(automatic.header(), QStringLiteral("cyclePill")) << "unpinned widgets switch";

    QuickCopyTimeline pinned(WidgetFamily::small, f.services());
    pinned.setPinnedFolderID(folderC);
    // No reload comes before this wait: setting the pin has to start the read itself.
    ASSERT_TRUE(readsReach(pinned, 1));
    EXPECT_EQ(pinned.entry().currentFolderID, folderC);
    EXPECT_EQ(pinned.header(), QStringLiteral("folderName"));
}

TEST(QuickCopyTimeline, OneSwitchMovesEveryUnpinnedWidgetAndLeavesAPinnedOne)
{
    Fixture f;
    QuickCopyTimeline first(WidgetFamily::medium, f.services());
    QuickCopyTimeline second(WidgetFamily::large, f.services());
    QuickCopyTimeline pinned(WidgetFamily::medium, f.services());
    pinned.setPinnedFolderID(folderC);
    QObject host;
    // Takes the host program's role of passing the reload signal on. `host` is declared after the
    // timelines and so is destroyed before the objects the callback refers to.
    CrossProcessSignals::observe(WidgetRefresh::reloadSignalName(), &host, [&] {
        first.reload();
        second.reload();
        pinned.reload();
    });
    first.reload();
    second.reload();
    ASSERT_TRUE(readsReach(first, 1) && readsReach(second, 1) && readsReach(pinned, 1));
    EXPECT_EQ(first.entry().currentFolderID, second.entry().currentFolderID);

    // Called on `first` alone, so `second` can reach folderB only through the signal.
    first.switchFolder(QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002"));

    EXPECT_TRUE(QTest::qWaitFor([&] {
        return first.entry().currentFolderID == folderB && second.entry().currentFolderID == folderB;
    }, 10000));
    // A second read shows that the pinned widget did get the signal and kept folderC in spite of
    // it.
    ASSERT_TRUE(readsReach(pinned, 2));
    EXPECT_EQ(pinned.entry().currentFolderID, folderC);
}

TEST(QuickCopyTimeline, ACardClickOpensItsLinkAndUnknownCardsOpenNothing)
{
    Fixture f;
    QuickCopyTimeline timeline(WidgetFamily::small, f.services());
    timeline.reload();
    ASSERT_TRUE(readsReach(timeline, 1));
    const QString id = timeline.cells().first().toMap().value(QStringLiteral("id")).toString();

    timeline.openCard(id);
    timeline.openCard(QStringLiteral("11111111-0000-0000-0000-000000000009"));
    timeline.openCard(QStringLiteral("not a card"));

    EXPECT_EQ(f.opened, QStringList{QStringLiteral("pinora://copy?id=") + id});
}

TEST(QuickCopyTimeline, CellsFollowTheFamilyGrid)
{
    const auto demo = QuickCopyTimeline::demo(WidgetFamily::medium);
    const QVariantList cells = demo->cells();
    ASSERT_EQ(cells.size(), 4);
    for (const QVariant& cell : cells)
        EXPECT_TRUE(cell.toMap().value(QStringLiteral("present")).toBool());
    EXPECT_EQ(cells[3].toMap().value(QStringLiteral("art")).toString(), QStringLiteral("swatch"));

    // The large grid has 2 x 5 = 10 slots and the sample has four cards, so index 4 is the first
    // empty slot. Empty slots stay in the list with `present` false.
    demo->setFamily(WidgetFamily::large);
    const QVariantList large = demo->cells();
    ASSERT_EQ(large.size(), 10);
    EXPECT_FALSE(large[4].toMap().value(QStringLiteral("present")).toBool());
}
