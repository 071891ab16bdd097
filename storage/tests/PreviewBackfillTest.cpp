#include "PreviewBackfill.h"

#include "ClipCard.h"
#include "ClipStore.h"
#include "GuiThreadGuard.h"
#include "GuiThreadWaits.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "SqliteConnection.h"
#include "StoreLease.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace pinora;

namespace {

// A card that needs a preview, with an id that sorts by `n`. Image cards get none from
// their content, so the run passes them over.
std::shared_ptr<ClipCard> addCard(ModelContext& context, int n, const QString& content,
                                  ClipType type = ClipType::text)
{
    auto card = ClipCard::make(QString(), content, type, nullptr);
    card->setId(
        QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))));
    card->setPreviewText(QString());
    context.insert(card);
    return card;
}

void addCards(ModelContext& context, int from, int count, ClipType type = ClipType::text)
{
    for (int n = from; n < from + count; ++n)
        addCard(context, n, QStringLiteral("card %1").arg(n), type);
}

qint64 stillWaiting(ModelContext& context, ClipType type)
{
    ModelContext reader(context.container());
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate =
        CardKey::previewText == QString() && CardKey::typeRawValue == rawValue(type);
    return reader.fetchCount(descriptor).value();
}

QCoro::Task<> collect(QCoro::Task<Result<qint64>> task, std::optional<Result<qint64>>& out)
{
    out = co_await std::move(task);
}

// Runs the backfill to its end, counting pauses and the saves of the store.
struct BackfillRun {
    explicit BackfillRun(ModelContext& context, int batch = ClipPreviewBackfill::batchSize,
                         std::function<void()> onPause = {},
                         ClipPreviewBackfill::IsCancelled cancelled = {})
    {
        // The backfill still reads each body on the thread that runs it, here the GUI
        // thread; it is to move to the thread pool, and until then its runs may read large
        // bodies here.
        GuiThreadGuard::AllowLargeReads allowed;
        const auto container = context.container();
        const auto connection =
            QObject::connect(&SaveNotifications::instance(), &SaveNotifications::didSave,
                             [&](ModelContext* sender, const SavedChanges& changes) {
                                 if (sender->container() == container)
                                     savedCounts.append(changes.updated.size());
                             });
        ClipPreviewBackfill::Pause pause = [this, onPause]() -> QCoro::Task<> {
            ++pauses;
            if (onPause)
                onPause();
            co_return;
        };
        QCoro::waitFor(collect(
            ClipPreviewBackfill::run(context, batch, std::move(pause), std::move(cancelled)),
            result));
        QObject::disconnect(connection);
    }

    std::optional<Result<qint64>> result;
    int pauses = 0;
    QList<qsizetype> savedCounts;
};

std::shared_ptr<ModelContainer> fileContainer()
{
    ModelConfiguration configuration;
    configuration.url = pinora::testing::makeTempDir() + QStringLiteral("/default.store");
    return ClipStore::makeContainer(configuration).value();
}

} // namespace

struct PassCase {
    const char* name;
    int filled;
    int skipped;
    int batch;
    qint64 result;
    int pauses;
    QList<qsizetype> saves;
};

void PrintTo(const PassCase& c, std::ostream* out)
{
    *out << c.name;
}

class PreviewBackfillPasses : public ::testing::TestWithParam<PassCase> {};

// Skipped cards are interleaved with the ones that get a preview, so a wrong offset
// either misses cards or hands the skipped ones out again.
TEST_P(PreviewBackfillPasses, VisitsEveryCardOnceAndPausesAfterFullBatches)
{
    const PassCase& c = GetParam();
    auto context = pinora::testing::memoryContext();
    for (int n = 0; n < c.filled + c.skipped; ++n) {
        const bool skip = n % 2 == 1 ? n / 2 < c.skipped : n / 2 >= c.filled;
        addCard(*context, n, QStringLiteral("card"), skip ? ClipType::image : ClipType::text);
    }
    ASSERT_TRUE(context->save().ok());

    BackfillRun run(*context, c.batch);

    ASSERT_TRUE(run.result->ok());
    EXPECT_EQ(run.result->value(), c.result);
    EXPECT_EQ(run.pauses, c.pauses);
    EXPECT_EQ(run.savedCounts, c.saves);
    EXPECT_EQ(stillWaiting(*context, ClipType::text), 0);
    EXPECT_EQ(stillWaiting(*context, ClipType::image), c.skipped);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewBackfillPasses,
                         ::testing::Values(PassCase{"NothingToDo", 0, 0, 25, 0, 0, {}},
                                           PassCase{"OneFullBatch", 25, 0, 25, 25, 1, {25}},
                                           PassCase{"SixtyCards", 60, 0, 25, 60, 2, {25, 25, 10}},
                                           PassCase{"NoneGetsAPreview", 0, 30, 25, 0, 1, {}},
                                           PassCase{"HalfSkipped", 15, 15, 10, 15, 3, {5, 5, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

// One large card fills a chunk by itself; the lease is free while the run pauses.
// The backfill runs on the launch maintenance's worker thread, where waiting for the
// lease is allowed; these tests drive it from their own thread.
TEST(PreviewBackfill, LargeCardIsSavedAloneAndOthersFollowAfterAPause)
{
    GuiThreadWaits::AllowWaits workerSide;
    const GuiThreadGuard::AllowLongStatements workerWrites;
    auto container = fileContainer();
    ModelContext context(container);
    addCard(context, 0, QString(3 * 1024 * 1024, QLatin1Char('x')));
    addCards(context, 1, 4);
    ASSERT_TRUE(context.save().ok());

    bool leaseFreeInPauses = true;
    BackfillRun run(context, ClipPreviewBackfill::batchSize, [&] {
        auto lease = StoreLease::acquire(container->configuration(), StoreLease::writePurpose);
        leaseFreeInPauses = leaseFreeInPauses && lease.ok() && lease->has_value();
    });

    ASSERT_TRUE(run.result->ok());
    EXPECT_EQ(run.result->value(), 5);
    EXPECT_EQ(run.savedCounts, (QList<qsizetype>{1, 4}));
    EXPECT_EQ(run.pauses, 1);
    EXPECT_TRUE(leaseFreeInPauses);
}

TEST(PreviewBackfill, BusyLeaseEndsTheRunWithoutWriting)
{
    GuiThreadWaits::AllowWaits workerSide;
    auto container = fileContainer();
    ModelContext context(container);
    addCards(context, 0, 3);
    ASSERT_TRUE(context.save().ok());
    auto held = StoreLease::acquire(container->configuration(), StoreLease::writePurpose);
    ASSERT_TRUE(held.ok() && held->has_value());

    BackfillRun run(context);

    ASSERT_FALSE(run.result->ok());
    EXPECT_EQ(run.result->error(), posixError(EBUSY));
    EXPECT_TRUE(run.savedCounts.isEmpty());
    EXPECT_EQ(stillWaiting(context, ClipType::text), 3);
}

TEST(PreviewBackfill, FailedSaveEndsTheRunAndKeepsEarlierChunks)
{
    // The large card is stored, and the backfill run, on the worker's side.
    const GuiThreadGuard::AllowLongStatements workerWrites;
    auto context = pinora::testing::memoryContext();
    auto large = addCard(*context, 0, QString(3 * 1024 * 1024, QLatin1Char('x')));
    addCards(*context, 1, 2);
    addCard(*context, 3, QStringLiteral("boom"));
    ASSERT_TRUE(context->save().ok());
    ASSERT_TRUE(context->container()
                    ->connection()
                    .exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ClipCard "
                                         "WHEN (SELECT content FROM ClipCardBody WHERE pk = NEW.pk) = "
                                         "'boom' "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"))
                    .ok());

    BackfillRun run(*context);

    EXPECT_FALSE(run.result->ok());
    EXPECT_EQ(run.savedCounts, (QList<qsizetype>{1}));
    EXPECT_EQ(stillWaiting(*context, ClipType::text), 3);
}

TEST(PreviewBackfill, CancelledRunStopsOnlyAtTheStartOfABatch)
{
    // The large card is stored, and the backfill run, on the worker's side.
    const GuiThreadGuard::AllowLongStatements workerWrites;
    auto context = pinora::testing::memoryContext();
    addCard(*context, 0, QString(3 * 1024 * 1024, QLatin1Char('x')));
    addCards(*context, 1, 4);
    ASSERT_TRUE(context->save().ok());

    BackfillRun before(*context, 3, {}, [] { return true; });
    ASSERT_TRUE(before.result->ok());
    EXPECT_EQ(before.result->value(), 0);
    EXPECT_TRUE(before.savedCounts.isEmpty());

    // Cancelled during the pause after the first chunk: the batch of three is finished,
    // the next batch is not started.
    bool cancelled = false;
    BackfillRun during(
        *context, 3, [&] { cancelled = true; }, [&] { return cancelled; });
    ASSERT_TRUE(during.result->ok());
    EXPECT_EQ(during.result->value(), 3);
    EXPECT_EQ(during.savedCounts, (QList<qsizetype>{1, 2}));
    EXPECT_EQ(stillWaiting(*context, ClipType::text), 2);
}

// No batch of size 0 ever comes back short; the run must still end.
TEST(PreviewBackfill, BatchBelowOneDoesNothing)
{
    auto context = pinora::testing::memoryContext();
    addCards(*context, 0, 2);
    ASSERT_TRUE(context->save().ok());

    for (int batch : {0, -1}) {
        BackfillRun run(*context, batch);
        ASSERT_TRUE(run.result->ok());
        EXPECT_EQ(run.result->value(), 0);
        EXPECT_EQ(stillWaiting(*context, ClipType::text), 2);
    }
}
