// The card and folder writes against a store on disk that other processes use too: one
// holding the "write" lease, or one that changed the rows since this process read them.

#include "AwaitTask.h"
#include "CardMove.h"
#include "CardReorder.h"
#include "ClipCard.h"
#include "ClipCreation.h"
#include "ClipLocalStore.h"
#include "ClipStore.h"
#include "Folder.h"
#include "FolderDeletion.h"
#include "LeaseWait.h"
#include "ModelContext.h"
#include "SortKeys.h"
#include "StoreLease.h"
#include "TestSupport.h"
#include "UuidText.h"
#include "support/EventWaits.h"
#include "support/LeaseHolder.h"
#include "support/MemoryStore.h"

#include <QElapsedTimer>
#include <QThread>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

using namespace pinora;

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

ModelConfiguration storeAt(const QString& path)
{
    ModelConfiguration configuration;
    configuration.url = path;
    return configuration;
}

std::unique_ptr<ModelContext> openContext(const QString& path)
{
    auto container = ClipStore::makeContainer(storeAt(path));
    if (!container)
        return nullptr;
    return std::make_unique<ModelContext>(*container);
}

template <typename Model> std::shared_ptr<Model> byID(ModelContext& context, const QUuid& id)
{
    FetchDescriptor<Model> descriptor;
    if constexpr (std::is_same_v<Model, Folder>)
        descriptor.predicate = FolderKey::id == id;
    else
        descriptor.predicate = CardKey::id == id;
    auto found = context.fetch(descriptor);
    return found && !found->isEmpty() ? found->first() : nullptr;
}

// Every stored value that a write could touch, one line a record, in id order: what the
// store holds, read by a context of its own.
QStringList storedRows(const QString& path)
{
    auto reader = openContext(path);
    QStringList rows;
    if (!reader)
        return {QStringLiteral("store does not open")};
    const auto folders = reader->fetch(FetchDescriptor<Folder>{});
    const auto cards = reader->fetch(FetchDescriptor<ClipCard>{});
    if (!folders || !cards)
        return {QStringLiteral("store does not read")};
    for (const auto& folder : *folders) {
        rows.append(QStringLiteral("folder %1 %2 %3 %4")
                        .arg(uuidText(folder->id()), folder->name(),
                             folder->deletedAt() ? folder->deletedAt()->toString(Qt::ISODateWithMs)
                                                 : QStringLiteral("-"),
                             folder->updatedAt().toString(Qt::ISODateWithMs)));
    }
    for (const auto& card : *cards) {
        const auto date = [](const std::optional<QDateTime>& d) {
            return d ? d->toString(Qt::ISODateWithMs) : QStringLiteral("-");
        };
        rows.append(QStringLiteral("card %1 in %2 key %3 deleted %4 used %5 updated %6 sync %7")
                        .arg(uuidText(card->id()),
                             card->folderID() ? uuidText(*card->folderID()) : QStringLiteral("-"),
                             card->sortKey(), date(card->deletedAt()), date(card->lastUsedAt()),
                             card->updatedAt().toString(Qt::ISODateWithMs))
                        .arg(card->needsSync()));
    }
    rows.sort();
    return rows;
}

// A library on disk: folders "work" (three cards) and "home" (one card), all saved.
class OnDisk : public ::testing::Test {
protected:
    OnDisk()
    {
        context = openContext(path);
        work = folder(QStringLiteral("work"));
        home = folder(QStringLiteral("home"));
        for (const char* key : {"100000000000000000", "200000000000000000", "300000000000000000"})
            workCards.append(card(work, QString::fromLatin1(key)));
        homeCard = card(home, QStringLiteral("100000000000000000"));
        EXPECT_TRUE(context->save().ok());
    }

    std::shared_ptr<Folder> folder(const QString& name)
    {
        return pinora::testing::insertFolder(*context, name);
    }

    std::shared_ptr<ClipCard> card(const std::shared_ptr<Folder>& in, const QString& key)
    {
        return pinora::testing::insertCard(*context, in, key, t0);
    }

    QList<QUuid> liveIDsInOrder(const std::shared_ptr<Folder>& in) const
    {
        auto reader = openContext(path);
        FetchDescriptor<ClipCard> d;
        d.predicate = CardKey::folderID == in->id() && CardKey::deletedAt.isNull();
        d.sortBy = ClipCard::folderSort();
        const auto cards = reader->fetch(d);
        QList<QUuid> ids;
        for (const auto& each : *cards)
            ids.append(each->id());
        return ids;
    }

    const QString path = pinora::testing::makeTempDir() + QStringLiteral("/Pinora.store");
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<Folder> work;
    std::shared_ptr<Folder> home;
    QList<std::shared_ptr<ClipCard>> workCards;
    std::shared_ptr<ClipCard> homeCard;
};

// One write as a user starts it; its result as a Status (markUsed reports none).
struct BusyCase {
    const char* name;
    std::function<Status(OnDisk&, ModelContext&, ClipLocalStore&)> write;
};

class OnDiskBusy : public OnDisk, public ::testing::WithParamInterface<BusyCase> {
public:
    // The fixture's members for the table's functions.
    std::shared_ptr<Folder>& workFolder() { return work; }
    std::shared_ptr<Folder>& homeFolder() { return home; }
    QList<std::shared_ptr<ClipCard>>& cardsOfWork() { return workCards; }
};

} // namespace

// While another process holds the "write" lease, every write the user starts waits for
// it with the thread free, then gives up with a busy error, and neither the store nor the
// writer's context has changed.
TEST_P(OnDiskBusy, WriteLeaseHeldElsewhereFailsCleanlyWithNothingChanged)
{
    const QStringList before = storedRows(path);
    pinora::testing::ChildProcess holder =
        pinora::testing::holdLeaseInChild(path, StoreLease::writePurpose);
    ClipLocalStore store(*context, ImageStore(pinora::testing::makeTempDir()));

    Status status;
    if (std::string(GetParam().name) == "MarkUsed") {
        status = GetParam().write(*this, *context, store);
    } else {
        pinora::testing::ShortUserWritePatience patience(std::chrono::milliseconds(200));
        std::optional<Status> written;
        auto writing = userWrite(nullptr, *context,
                                 [&] { return GetParam().write(*this, *context, store); });
        QCoro::connect(std::move(writing), context.get(),
                       [&](const Status& done) { written = done; });
        EXPECT_FALSE(written) << "the write was decided while the lease was held";
        ASSERT_TRUE(pinora::testing::waitUntil([&] { return written.has_value(); }));
        status = *written;
    }

    if (std::string(GetParam().name) != "MarkUsed") {
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), posixError(EBUSY)) << status.error().message.toStdString();
    }
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(storedRows(path), before);
    for (const auto& card : workCards)
        EXPECT_FALSE(card->lastUsedAt());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, OnDiskBusy,
    ::testing::Values(
        BusyCase{"CreateCard",
                 [](OnDisk&, ModelContext& context, ClipLocalStore&) {
                     FetchDescriptor<Folder> d;
                     d.predicate = FolderKey::name == QStringLiteral("work");
                     auto folder = context.fetch(d)->first();
                     auto card =
                         ClipCard::make(QString(), QStringLiteral("new"), ClipType::text, folder);
                     const Status saved = ClipCreation::save(card, context);
                     EXPECT_FALSE(card->modelContext());
                     return saved;
                 }},
        BusyCase{"MoveCards",
                 [](OnDisk& fixture, ModelContext& context, ClipLocalStore&) -> Status {
                     auto& self = static_cast<OnDiskBusy&>(fixture);
                     const auto moved = CardMove::move(self.cardsOfWork(), self.homeFolder(),
                                                       context, ClipCreation::saveContext);
                     return moved ? Status() : Status(moved.error());
                 }},
        BusyCase{"Reorder",
                 [](OnDisk& fixture, ModelContext& context, ClipLocalStore&) -> Status {
                     auto& self = static_cast<OnDiskBusy&>(fixture);
                     const auto& cards = self.cardsOfWork();
                     const auto done = CardReorder::commit(
                         cards[0]->id(), {cards[1]->id(), cards[2]->id(), cards[0]->id()},
                         self.workFolder()->id(), context);
                     return done ? Status() : Status(done.error());
                 }},
        BusyCase{"DeleteFolder",
                 [](OnDisk& fixture, ModelContext&, ClipLocalStore& store) -> Status {
                     auto& self = static_cast<OnDiskBusy&>(fixture);
                     return FolderDeletion::remove({self.workFolder()}, store, false);
                 }},
        BusyCase{"MarkUsed",
                 [](OnDisk& fixture, ModelContext&, ClipLocalStore&) -> Status {
                     auto& self = static_cast<OnDiskBusy&>(fixture);
                     self.cardsOfWork()[1]->markUsed(QDateTime::currentDateTimeUtc());
                     return {};
                 }}),
    [](const ::testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

// The writes a user starts wait for a lease held elsewhere without holding the thread up.
// A use of copied cards is recorded once the lease is let go; a move that finds the store
// busy past its patience gives up with a busy error and changes nothing.
TEST_F(OnDisk, UserWritesWaitInLineWithoutBlockingTheThread)
{
    const QStringList before = storedRows(path);
    pinora::testing::ChildProcess holder =
        pinora::testing::holdLeaseInChild(path, StoreLease::writePurpose);
    const QDateTime used = QDateTime::currentDateTimeUtc();
    ClipCard::markUsed(workCards, used);

    std::optional<Result<int>> moved;
    {
        pinora::testing::ShortUserWritePatience patience(std::chrono::milliseconds(200));
        auto moving = userWrite<int>(nullptr, *context, [&] {
            return CardMove::move({homeCard}, work, *context, ClipCreation::saveContext);
        });
        QCoro::connect(std::move(moving), context.get(),
                       [&](const Result<int>& done) { moved = done; });
        EXPECT_FALSE(moved) << "the move returned while the lease was held";
        ASSERT_TRUE(pinora::testing::waitUntil([&] { return moved.has_value(); }));
    }
    ASSERT_FALSE(*moved);
    EXPECT_EQ(moved->error(), posixError(EBUSY));
    EXPECT_EQ(homeCard->folderID(), home->id());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(storedRows(path), before);
    for (const auto& card : workCards)
        EXPECT_FALSE(card->lastUsedAt()) << "not recorded before the lease is had";

    holder.reset();
    ASSERT_TRUE(pinora::testing::waitUntil([&] {
        return std::all_of(workCards.begin(), workCards.end(),
                           [](const auto& card) { return card->lastUsedAt().has_value(); });
    }));
    auto reader = openContext(path);
    for (const auto& card : workCards) {
        const auto stored = byID<ClipCard>(*reader, card->id());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->lastUsedAt(), used);
    }
    EXPECT_FALSE(context->hasChanges());
}

namespace {

// Child: changes the library at args[0] as another process would: adds a card in front
// of "work", moves the last card of "work" to "home", and soft-deletes the first of "home".
int changeRowsElsewhere(const QStringList& args)
{
    auto context = openContext(args.value(0));
    if (!context)
        return 2;
    FetchDescriptor<Folder> folders;
    folders.sortBy = {FolderKey::name.ascending()};
    const auto all = context->fetch(folders);
    if (!all || all->size() != 2)
        return 3;
    const auto home = all->at(0);
    const auto work = all->at(1);
    auto added =
        ClipCard::make(QStringLiteral("added"), QStringLiteral("elsewhere"), ClipType::text, work);
    if (!ClipCreation::save(added, *context))
        return 4;
    auto last = byID<ClipCard>(*context, QUuid::fromString(args.value(1)));
    auto homeCard = byID<ClipCard>(*context, QUuid::fromString(args.value(2)));
    if (!last || !homeCard)
        return 5;
    const auto moved = CardMove::move({last}, home, *context, ClipCreation::saveContext);
    if (!moved)
        return 6;
    homeCard->setDeletedAt(QDateTime::currentDateTimeUtc());
    if (!context->save())
        return 7;
    std::printf("added %s\n", qPrintable(uuidText(added->id())));
    return 0;
}
PINORA_CHILD_ROLE("change-rows-elsewhere", changeRowsElsewhere);

QUuid changeElsewhere(const QString& path, const QUuid& last, const QUuid& homeCard)
{
    const auto result = pinora::testing::runChild(QStringLiteral("change-rows-elsewhere"),
                                                  {path, uuidText(last), uuidText(homeCard)});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    const qsizetype at = result.output.indexOf("added ");
    return parseUuid(QString::fromLatin1(result.output.mid(at + 6, 36))).value_or(QUuid());
}

} // namespace

// This process read the folder before another one added a card to it and moved one out:
// the deletion goes by what the store holds when it runs.
TEST_F(OnDisk, FolderDeletionTakesWhatTheStoreHoldsNowAfterAnotherProcessChangedIt)
{
    const QUuid added = changeElsewhere(path, workCards[2]->id(), homeCard->id());
    ASSERT_FALSE(added.isNull());
    ClipLocalStore store(*context, ImageStore(pinora::testing::makeTempDir()));

    ASSERT_TRUE(pinora::testing::writeAsTheWindowDoes(*context, [&] {
                    return FolderDeletion::remove({work}, store, false);
                }).ok());

    auto reader = openContext(path);
    const auto deletedFolder = byID<Folder>(*reader, work->id());
    ASSERT_TRUE(deletedFolder);
    EXPECT_TRUE(deletedFolder->deletedAt());
    // Added elsewhere and maybe pushed since: at most a deletion record stays, in no folder.
    const auto addedCard = byID<ClipCard>(*reader, added);
    EXPECT_TRUE(!addedCard || (addedCard->deletedAt() && !addedCard->folderID()));
    EXPECT_FALSE(byID<ClipCard>(*reader, workCards[0]->id()));
    EXPECT_FALSE(byID<ClipCard>(*reader, workCards[1]->id()));
    // Moved to "home" elsewhere before the deletion: not this folder's card any more.
    const auto movedAway = byID<ClipCard>(*reader, workCards[2]->id());
    ASSERT_TRUE(movedAway);
    EXPECT_EQ(movedAway->folderID(), home->id());
    EXPECT_FALSE(movedAway->deletedAt());
    const auto softDeleted = byID<ClipCard>(*reader, homeCard->id());
    ASSERT_TRUE(softDeleted);
    EXPECT_TRUE(softDeleted->deletedAt());
}

// The drag was made on the order this process had read; the store's order has changed
// since. The dragged card lands after its new predecessor as the store has it, and every
// other card keeps its place, including the one added elsewhere.
TEST_F(OnDisk, ReorderPlacesTheCardInTheOrderTheStoreHoldsNow)
{
    const QUuid added = changeElsewhere(path, workCards[2]->id(), homeCard->id());
    ASSERT_FALSE(added.isNull());
    const QUuid first = workCards[0]->id();
    const QUuid second = workCards[1]->id();
    ASSERT_EQ(liveIDsInOrder(work), (QList<QUuid>{added, first, second}));

    // The user saw first, second, third and dragged the first below the second.
    const auto moved = pinora::testing::writeAsTheWindowDoes<bool>(*context, [&] {
        return CardReorder::commit(first, {second, first, workCards[2]->id()}, work->id(),
                                   *context);
    });
    ASSERT_TRUE(moved.ok());
    EXPECT_TRUE(*moved);
    EXPECT_EQ(liveIDsInOrder(work), (QList<QUuid>{added, second, first}));
    EXPECT_EQ(liveIDsInOrder(home), QList<QUuid>{workCards[2]->id()});

    auto reader = openContext(path);
    const auto movedAway = byID<ClipCard>(*reader, workCards[2]->id());
    ASSERT_TRUE(movedAway);
    EXPECT_EQ(movedAway->folderID(), home->id());
    EXPECT_TRUE(byID<ClipCard>(*reader, homeCard->id())->deletedAt());
}

// A write apart from the window: it runs on a thread of the pool, through a connection of
// its own, and the window's objects read what it committed once its save is announced;
// with the store busy past the user's patience it gives up with a busy error, never runs,
// and the store is as it was.
TEST_F(OnDisk, AWriteApartRunsOffTheGuiThreadAndTheWindowReadsWhatItCommitted)
{
    const QUuid id = homeCard->id();
    const auto retitle = [id](const QString& title, Qt::HANDLE& ranOn) {
        return [id, title, &ranOn](ModelContext& own) -> Status {
            ranOn = QThread::currentThreadId();
            auto stored = byID<ClipCard>(own, id);
            if (!stored)
                return posixError(ENOENT);
            stored->setTitle(title);
            return own.save();
        };
    };
    ASSERT_NE(homeCard->title(), QStringLiteral("new"));

    Qt::HANDLE ranOn = nullptr;
    const std::optional<Status> written =
        pinora::testing::run(userWriteApart(nullptr, *context, retitle(QStringLiteral("new"), ranOn)));
    ASSERT_TRUE(written && written->ok());
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, QThread::currentThreadId());
    EXPECT_EQ(homeCard->title(), QStringLiteral("new"));
    EXPECT_FALSE(context->hasChanges());

    const QStringList before = storedRows(path);
    pinora::testing::ChildProcess holder =
        pinora::testing::holdLeaseInChild(path, StoreLease::writePurpose);
    pinora::testing::ShortUserWritePatience patience(std::chrono::milliseconds(200));
    Qt::HANDLE busyRanOn = nullptr;
    const std::optional<Status> busy = pinora::testing::run(
        userWriteApart(nullptr, *context, retitle(QStringLiteral("lost"), busyRanOn)));
    ASSERT_TRUE(busy);
    ASSERT_FALSE(busy->ok());
    EXPECT_EQ(busy->error(), posixError(EBUSY));
    EXPECT_EQ(busyRanOn, nullptr) << "the write ran without the lease";
    EXPECT_EQ(storedRows(path), before);
    EXPECT_EQ(homeCard->title(), QStringLiteral("new"));
}
