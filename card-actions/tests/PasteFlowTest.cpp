/*
 * Drives PasteFlow through whole pastes and drops: read a snapshot, look for duplicates, pick the
 * destination folder, save, and report a Step that turns into a toast. A flow takes one capture at
 * a time and answers busy while one runs or a duplicate prompt waits; confirm() or cancel() frees
 * it again. Items that could not be saved stay in unsaved() and join the next paste, which is why
 * several tests fail a paste first and then count what a second one stores. Most tests run in
 * memory with scripted callbacks; those for a full disk, a held lease and missing files use a
 * store on disk.
 */
#include "PasteFlow.h"

#include "ClipCard.h"
#include "ClipQueries.h"
#include "DiskStore.h"
#include "Folder.h"
#include "ImageCardAssets.h"
#include "ModelContext.h"
#include "ScriptedAssets.h"
#include "SmallDisk.h"
#include "StoreLease.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "support/LeaseHolder.h"
#include "support/MemoryStore.h"

#include "AwaitTask.h"
#include "support/EventWaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace pinora {
// A toast in a failure message: its key, count, tone and the texts it is filled with.
void PrintTo(const ToastText& text, std::ostream* out)
{
    *out << '{' << text.key.toStdString();
    // GoogleTest finds this printer through the namespace of its argument, so it has to stay in
    // ToastText's own. Three pasted cards print as `{toast.pastedMultiple %lld, 3, done}`; a toast
    // without a count leaves that part out.
    if (text.count)
        *out << ", " << *text.count;
    *out << (text.tone == ToastTone::problem ? ", problem" : ", done");
    for (const QString& argument : text.arguments)
        *out << ", \"" << argument.toStdString() << '"';
    *out << '}';
}
} // namespace pinora

using namespace pinora;
using namespace pinora::testing;
using namespace pinora::ClipboardCapture;
using StepKind = PasteFlow::Step::Kind;

namespace {

// Takes the result by value, so it lives in the coroutine's frame and not in a caller that may
// have returned.
QCoro::Task<Result<std::shared_ptr<Folder>>> ready(Result<std::shared_ptr<Folder>> folder)
{
    co_return folder;
}

// A destination that is there at once, the folder `pick` gives.
PasteFlow::Destination answering(std::function<Result<std::shared_ptr<Folder>>()> pick)
{
    // The lambda is no coroutine itself: it calls `pick` at once and hands the result on, so the
    // task does not depend on the captured function afterwards. `pick` runs when the flow asks,
    // which lets a test change its answer between pastes.
    return [pick = std::move(pick)] { return ready(pick()); };
}

CapturedPasteboardItem textItem(const QString& text)
{
    // A single plain-text representation in UTF-8, and no value for the second argument.
    return CapturedPasteboardItem(
        {ClipRepresentation{"text/plain", TypeId::utf8PlainText, text.toUtf8(), false}},
        std::nullopt);
}

// One item per string, in the given order, so a list of five strings acts as five things copied
// together.
Snapshot snapshotOf(const QStringList& texts)
{
    Snapshot snapshot;
    for (const QString& text : texts)
        snapshot.items.append(textItem(text));
    return snapshot;
}

class PasteFlowTest : public ::testing::Test {
protected:
    std::shared_ptr<Folder> addFolder(const QString& name)
    {
        auto folder = Folder::make(name, 0);
        context->insert(folder);
        EXPECT_TRUE(context->save().ok());
        return folder;
    }
    int liveCards()
    {
        // Cards marked as deleted are left out, so the count is what a user would still see.
        FetchDescriptor<ClipCard> all;
        all.predicate = CardKey::deletedAt.isNull();
        return int(context->fetch(all)->size());
    }
    PasteFlow::Step paste() { return await(flow.paste()); }

    std::unique_ptr<ModelContext> context = memoryContext();
    // addFolder() inserts into `context`, so this member has to come after it.
    std::shared_ptr<Folder> inbox = addFolder("Inbox");
    ScriptedAssets assets{ImageStore(makeTempDir())};
    // Read anew by each paste, so a test sets up its next paste by assigning this. It can hold an
    // error in place of a snapshot.
    Result<Snapshot, ReadError> clipboard = snapshotOf({"hello"});
    // While set and closed, it suspends the read, which keeps a paste running for as long as a
    // test needs.
    std::shared_ptr<Gate> readGate;
    bool readSawCancel = false;
    DuplicateScope scope = DuplicateScope::folder(inbox->id());
    // Unset means the inbox; a test puts in another folder, or an error to make the lookup fail.
    std::optional<Result<std::shared_ptr<Folder>>> destination;
    int syncs = 0;
    // Refers to the context, the assets and the members its callbacks read, so it stays the last
    // member: built after them and destroyed before them.
    PasteFlow flow{*context,
                   assets,
                   [this](CancellationToken cancel) -> QCoro::Task<Result<Snapshot, ReadError>> {
                       if (readGate) {
                           auto waiting = readGate->pass();
                           co_await waiting;
                       }
                       // Taken after the gate, so a cancellation made while the read was suspended
                       // is seen.
                       readSawCancel = cancel.isCancelled();
                       Result<Snapshot, ReadError> copy = clipboard;
                       co_return copy;
                   },
                   [this] { return scope; },
                   answering([this] { return destination.value_or(inbox); }),
                   [this] { ++syncs; }};
};

TEST_F(PasteFlowTest, UniquePasteIsSavedWithItsToastAndASync)
{
    const auto step = paste();
    ASSERT_EQ(step.kind, StepKind::committed);
    EXPECT_EQ(step.result.added, 1);
    // One step serves both sources; only the wording depends on whether the items were pasted or
    // dropped.
    EXPECT_EQ(step.message(CaptureSource::clipboard)->key, "toast.pastedText");
    EXPECT_EQ(step.message(CaptureSource::drop)->key, "toast.addedText");
    EXPECT_EQ(step.message(CaptureSource::clipboard)->tone, ToastTone::done);
    EXPECT_EQ(syncs, 1);
    EXPECT_FALSE(flow.isBusy());
    EXPECT_EQ(liveCards(), 1);
}

TEST_F(PasteFlowTest, DuplicatePromptWaitsBlocksAndConfirmSavesAgain)
{
    // Stores `hello` in the inbox, the folder in `scope`, so the same paste again is a duplicate.
    ASSERT_EQ(paste().kind, StepKind::committed);
    const auto asked = paste();
    ASSERT_EQ(asked.kind, StepKind::needsConfirmation);
    ASSERT_TRUE(flow.prompt().has_value());
    EXPECT_EQ(asked.prompt->message().key, "paste.duplicate.message.here");

    // A prompt waits: nothing is read.
    clipboard = snapshotOf({"other"});
    // The clipboard now holds new text, which would be saved without a question if the flow went
    // ahead; busy can only come from the prompt that waits.
    EXPECT_EQ(paste().kind, StepKind::busy);
    EXPECT_EQ(await(flow.add(snapshotOf({"dropped"}))).kind, StepKind::busy);

    // Confirming goes by the prompt handed in and saves without asking about the same duplicate
    // again.
    const auto confirmed = await(flow.confirm(*asked.prompt));
    EXPECT_EQ(confirmed.kind, StepKind::committed);
    EXPECT_EQ(confirmed.message(CaptureSource::clipboard)->key, "toast.pastedText");
    EXPECT_FALSE(flow.prompt().has_value());
    EXPECT_FALSE(flow.isBusy());
    // The first card and the confirmed one; the two refused attempts added nothing.
    EXPECT_EQ(liveCards(), 2);
}

TEST_F(PasteFlowTest, CancelSavesNothingAndLetsTheNextPasteThrough)
{
    paste();
    ASSERT_EQ(paste().kind, StepKind::needsConfirmation);
    // Frees the flow; without it the next paste would be answered with busy.
    flow.cancel();
    EXPECT_FALSE(flow.prompt().has_value());
    clipboard = snapshotOf({"fresh"});
    EXPECT_EQ(paste().kind, StepKind::committed);
    // `hello` from the first paste and `fresh` from the last; the cancelled duplicate is not among
    // them.
    EXPECT_EQ(liveCards(), 2);
}

TEST_F(PasteFlowTest, BatchPromptCountsDuplicatesAndNamesTheFolderEverywhere)
{
    auto work = addFolder("Work");
    // Sends the first batch to Work, so `a` and `b` lie outside the inbox that later pastes go to.
    destination = Result<std::shared_ptr<Folder>>(work);
    clipboard = snapshotOf({"a", "b"});
    paste();

    destination.reset();
    // With the folder scope the copies in Work would not count for a paste into the inbox; this
    // scope finds them.
    scope = DuplicateScope::everywhere();
    clipboard = snapshotOf({"a", "b", "c", "d", "e"});
    const auto batch = paste();
    ASSERT_EQ(batch.kind, StepKind::needsConfirmation);
    // Of the five items only `a` and `b` exist already, so the prompt counts 2. Confirming saves
    // the whole batch, duplicates included, and the toast counts 5.
    EXPECT_EQ(batch.prompt->message(), (ToastText{"paste.duplicate.message.batch %lld", 2}));
    const auto all = await(flow.confirm(*batch.prompt));
    EXPECT_EQ(all.message(CaptureSource::clipboard), (ToastText{"toast.pastedMultiple %lld", 5}));

    // `c` was stored once, by the batch that went to the inbox, so there is only one folder the
    // prompt can name.
    clipboard = snapshotOf({"c"});
    const auto one = paste();
    ASSERT_EQ(one.kind, StepKind::needsConfirmation);
    EXPECT_EQ(one.prompt->existingFolderName, "Inbox");
    EXPECT_EQ(one.prompt->message().key, "paste.duplicate.message.folder %@");
    EXPECT_TRUE(flow.promptMessage().contains("Inbox"));
}

TEST_F(PasteFlowTest, ConfirmWithAnOlderPromptKeepsTheNewerOneWaiting)
{
    paste();
    const auto older = paste();
    // The older prompt has to be dropped first: while it waits, a third paste would be busy and no
    // newer prompt would arise.
    flow.cancel();
    const auto newer = paste();
    ASSERT_NE(older.prompt->id, newer.prompt->id);
    // A prompt carries what is needed to save it even after it was cancelled. Only a prompt with
    // the same id is cleared, so the newer question stays open.
    EXPECT_EQ(await(flow.confirm(*older.prompt)).kind, StepKind::committed);
    ASSERT_TRUE(flow.prompt().has_value());
    EXPECT_EQ(flow.prompt()->id, newer.prompt->id);
}

TEST_F(PasteFlowTest, ConfirmIntoAFolderDeletedMeanwhileHasNoDestination)
{
    paste();
    const auto asked = paste();
    // The folder is marked as deleted after the question was asked, so the destination has to be
    // checked again when the answer comes.
    inbox->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    const auto step = await(flow.confirm(*asked.prompt));
    EXPECT_EQ(step.kind, StepKind::noDestination);
    // This step has no toast.
    EXPECT_FALSE(step.message(CaptureSource::clipboard).has_value());
    EXPECT_FALSE(flow.prompt().has_value());
    // The prompt is used up even though nothing was saved; otherwise the flow would stay busy with
    // a question about a folder that is gone.
    EXPECT_FALSE(flow.isBusy());
}

TEST_F(PasteFlowTest, FailingDestinationIsASaveFailureThatKeepsTheItems)
{
    // The folder lookup itself fails with an input/output error, which is treated as a failed save
    // and not as a missing destination.
    destination = Result<std::shared_ptr<Folder>>(posixError(EIO));
    const auto step = paste();
    EXPECT_EQ(step.message(CaptureSource::clipboard),
              (ToastText{"toast.saveFailedKept", std::nullopt, ToastTone::problem}));
    // Nothing was stored, so no sync is asked for.
    EXPECT_EQ(syncs, 0);
    ASSERT_EQ(flow.unsaved().size(), 1);
    EXPECT_EQ(flow.unsaved().first().content, "hello");

    // The folder is back; pasting the same content again stores it once.
    destination.reset();
    const auto retried = paste();
    // The kept `hello` and the one pasted now are the same content: they count as one item added,
    // not two, and raise no duplicate prompt.
    EXPECT_EQ(retried.result, (BatchResult{1, ClipType::text, std::nullopt}));
    EXPECT_TRUE(flow.unsaved().isEmpty());
    EXPECT_EQ(liveCards(), 1);
    EXPECT_EQ(syncs, 1);
}

TEST_F(PasteFlowTest, ReadAndDecodeFailuresAreRejectedWithTheirSourceText)
{
    struct Case {
        ReadError error;
        const char* clipboardKey;
        const char* dropKey;
    };
    const Case cases[] = {
        {ReadError::unsupportedFile, "toast.unsupportedFile", "toast.dropUnsupportedFile"},
        {ReadError::fileUnreadable, "toast.fileUnreadable", "toast.dropFileUnreadable"},
        {ReadError::imageTooLarge, "toast.imageTooBig %@", "toast.imageTooBig %@"},
        {ReadError::contentTooLarge, "toast.contentTooBig", "toast.contentTooBig"},
        {ReadError::clipboardUnreadable, "toast.clipboardUnreadable", "toast.dropUnreadable"},
    };
    // The errors run through one flow in turn, so a failure that left it busy would break the case
    // after it.
    for (const Case& c : cases) {
        clipboard = c.error;
        const auto step = paste();
        ASSERT_EQ(step.kind, StepKind::rejected);
        // The step keeps the error and not a finished text. An image over the limit reads the same
        // for both sources, while an unreadable file is worded differently for a drop.
        EXPECT_EQ(step.message(CaptureSource::clipboard)->key, c.clipboardKey);
        EXPECT_EQ(step.message(CaptureSource::drop)->key, c.dropKey);
        EXPECT_EQ(step.message(CaptureSource::drop)->tone, ToastTone::problem);
        EXPECT_FALSE(flow.isBusy());
    }
    // The limit, in the desktop's decimal units.
    clipboard = ReadError::imageTooLarge;
    EXPECT_EQ(paste().message(CaptureSource::clipboard)->text(),
              "The image is too large. Images of up to 21.0 MB are kept");
    // Here the read succeeds and the flow itself refuses the text for its length. The error is the
    // one a reader would give, so the toast is the same.
    clipboard = snapshotOf({QString(26'214'401, u'x')});
    EXPECT_EQ(paste().error, ReadError::contentTooLarge);
    EXPECT_FALSE(flow.isBusy());
    clipboard = snapshotOf({"works again"});
    EXPECT_EQ(paste().kind, StepKind::committed);
}

TEST_F(PasteFlowTest, NothingToCaptureIsEmpty)
{
    // A read that succeeds but brings no items is neither an error nor a save; the drop path is
    // checked as well, since it has no read step.
    clipboard = Snapshot{};
    const auto step = paste();
    EXPECT_EQ(step.kind, StepKind::empty);
    EXPECT_EQ(step.message(CaptureSource::clipboard)->key, "toast.clipboardEmpty");
    EXPECT_EQ(await(flow.add(Snapshot{})).message(CaptureSource::drop)->key, "toast.dropEmpty");
}

TEST_F(PasteFlowTest, OnlyTheFirstFiftyItemsAreTaken)
{
    QStringList texts;
    // The sixty texts all differ, so the count of 50 comes from the cap on items and not from
    // duplicates being merged.
    for (int i = 0; i < 60; ++i)
        texts << QStringLiteral("item %1").arg(i);
    clipboard = snapshotOf(texts);
    EXPECT_EQ(paste().result.added, 50);
}

TEST_F(PasteFlowTest, BusyWhileACaptureRunsAndIdleAfterwards)
{
    readGate = std::make_shared<Gate>();
    // Runs at once up to the closed gate and stays there, so the flow is busy before the task is
    // awaited.
    auto first = flow.paste();
    EXPECT_TRUE(flow.isBusy());
    EXPECT_EQ(await(flow.paste()).kind, StepKind::busy);
    // A drop needs no read, yet it is refused too: the two ways in share one busy state.
    EXPECT_EQ(await(flow.add(snapshotOf({"x"}))).kind, StepKind::busy);
    readGate->open();
    EXPECT_EQ(await(std::move(first)).kind, StepKind::committed);
    EXPECT_FALSE(flow.isBusy());
}

// Awaits a paste whose read may throw; whether it threw.
QCoro::Task<bool> pasteThrew(PasteFlow& flow)
{
    // An exception inside a task is kept and thrown again where the task is awaited, so the await
    // has to stand inside the try block.
    try {
        auto pasting = flow.paste();
        co_await pasting;
    } catch (const std::exception&) {
        co_return true;
    }
    co_return false;
}

TEST_F(PasteFlowTest, AReadThatThrowsLeavesTheFlowIdle)
{
    PasteFlow throwing(
        *context, assets,
        [](CancellationToken) -> QCoro::Task<Result<Snapshot, ReadError>> {
            // The co_return after it is not reached, but makes this lambda a coroutine, so the
            // exception travels through the task instead of leaving the call directly.
            throw std::runtime_error("reader broke");
            co_return ReadError::clipboardUnreadable;
        },
        [this] { return scope; }, answering([this] { return Result<std::shared_ptr<Folder>>(inbox); }),
        [this] { ++syncs; });
    EXPECT_TRUE(await(pasteThrew(throwing)));
    // The busy state has to be cleared on the way out of an exception too; a reset placed only
    // after a successful read would be skipped.
    EXPECT_FALSE(throwing.isBusy());
    EXPECT_TRUE(await(pasteThrew(throwing))) << "the next paste runs again instead of 'busy'";
    EXPECT_FALSE(throwing.isBusy());
    EXPECT_EQ(liveCards(), 0);
}

TEST_F(PasteFlowTest, ClosingTheWindowMidReadCancelsTheRead)
{
    readGate = std::make_shared<Gate>();
    // Owned by pointer so that the test can destroy the flow while its paste is still running.
    auto owned = std::make_unique<PasteFlow>(
        *context, assets,
        [this](CancellationToken cancel) -> QCoro::Task<Result<Snapshot, ReadError>> {
            auto waiting = readGate->pass();
            co_await waiting;
            readSawCancel = cancel.isCancelled();
            Result<Snapshot, ReadError> copy = clipboard;
            co_return copy;
        },
        [this] { return scope; }, answering([this] { return Result<std::shared_ptr<Folder>>(inbox); }),
        [this] { ++syncs; });
    auto pasting = owned->paste();
    // The paste is suspended inside the read at this point. Its task outlives the flow, so after
    // resuming it must not touch the flow again.
    owned.reset();
    readGate->open();
    // Abandoned is an outcome of its own: the caller gets a finished step, and the clipboard's
    // `hello` is not saved although the read delivered it.
    EXPECT_EQ(await(std::move(pasting)).kind, StepKind::abandoned);
    EXPECT_TRUE(readSawCancel);
    EXPECT_EQ(liveCards(), 0);
}

TEST_F(PasteFlowTest, CommittedMessageTable)
{
    using Kind = Outcome::Kind;
    struct Case {
        BatchResult result;
        ToastText text;
    };
    // The fields of a result are the number added, the type when there is one to name, the
    // problem, the items kept for later and the items refused. With a type the toast names it;
    // without one, three added items give the count. A failed save comes first: two added with
    // saveFailed still reads as a failure.
    const QList<Case> cases = {
        {{2, std::nullopt, Outcome(Kind::saveFailed)},
         {"common.saveFailed", std::nullopt, ToastTone::problem}},
        // What could not be stored is kept for the next try, and the toast says so.
        {{1, std::nullopt, Outcome(Kind::saveFailed), {Pending{}}},
         {"toast.saveFailedKept", std::nullopt, ToastTone::problem}},
        {{1, ClipType::image, std::nullopt}, {"toast.pastedImage", std::nullopt, ToastTone::done}},
        // Some items saved, others refused: the problem tone, never a plain success.
        {{1, ClipType::link, Outcome(Kind::imageFailed)},
         {"toast.pastedLink", std::nullopt, ToastTone::problem}},
        {{3, std::nullopt, Outcome(Kind::imageTooLarge)},
         {"toast.pastedMultiple %lld", 3, ToastTone::problem}},
        {{3, std::nullopt, std::nullopt}, {"toast.pastedMultiple %lld", 3, ToastTone::done}},
        {{0, std::nullopt, Outcome(Kind::imageFailed)},
         {"toast.imageFailed", std::nullopt, ToastTone::problem}},
        // The cause is named where it is known.
        {{0, std::nullopt, Outcome(Kind::imageFailed, Outcome::Cause::diskFull)},
         {"toast.imageFailed.diskFull", std::nullopt, ToastTone::problem}},
        {{0, std::nullopt, Outcome(Kind::saveFailed, Outcome::Cause::diskFull)},
         {"toast.saveFailed.diskFull", std::nullopt, ToastTone::problem}},
        {{1, std::nullopt, Outcome(Kind::saveFailed, Outcome::Cause::diskFull), {Pending{}}},
         {"toast.saveFailedKept.diskFull", std::nullopt, ToastTone::problem}},
        // What was saved, then which items were not and why, one sentence per reason.
        {{3,
          std::nullopt,
          Outcome(Kind::imageFailed, Outcome::Cause::diskFull),
          {},
          {{ClipType::image, Outcome(Kind::imageTooLarge)},
           {ClipType::other, Outcome(Kind::imageFailed, Outcome::Cause::diskFull)},
           {ClipType::image, Outcome(Kind::imageFailed, Outcome::Cause::diskFull)}}},
         {"toast.partlySaved %@ %@",
          std::nullopt,
          ToastTone::problem,
          {"Pasted 3 cards", "The image wasn't saved: images of up to 21.0 MB are kept. 2 "
                             "items weren't saved: the disk is full."}}},
        {{0, std::nullopt, std::nullopt},
         {"toast.clipboardEmpty", std::nullopt, ToastTone::problem}},
    };
    // The steps are built from results directly, so the table tests the wording alone, with no
    // flow or store involved. In the row with three refusals, the one for size and the two for the
    // full disk make two sentences; the latter pair mixes an image with another type and is
    // therefore called `2 items`.
    for (const Case& c : cases)
        EXPECT_EQ(PasteFlow::Step::committed(c.result).message(CaptureSource::clipboard), c.text)
            << c.text.key.toStdString();
}

// On a disk with little room, as the user meets it: a paste that finds the disk full keeps
// its text and says why; with 8 MB free, the kept text and a 20 MB image pasted next: the
// text is saved and the toast says the image was not, because the disk is full.
TEST(PasteFlowSmallDisk, APasteThatSavesSomeItemsSaysWhichWereNotAndWhy)
{
    SmallDisk disk(96'000'000);
    // Such a disk cannot be made on some machines, and the test is then skipped with the reason
    // rather than failed.
    if (!disk.ok())
        GTEST_SKIP() << disk.skipReason->toStdString();
    ModelConfiguration configuration;
    configuration.url = disk.dir() + "/default.store";
    auto container = ClipStore::makeContainer(configuration);
    ASSERT_TRUE(container.ok());
    ModelContext context(*container);
    const auto inbox = Folder::make("Inbox", 0);
    context.insert(inbox);
    ASSERT_TRUE(context.save().ok());
    // Blob files go to the small disk as well, so images and the database compete for the same
    // room.
    LocalImageCardAssets assets{ImageStore(disk.dir() + "/blobs")};
    // Made while there is still room, so that a later failure comes from writing the image and not
    // from creating its directory.
    ASSERT_TRUE(QDir().mkpath(assets.store().dir()));
    Snapshot clipboard;
    PasteFlow flow(
        context, assets,
        [&clipboard](CancellationToken) -> QCoro::Task<Result<Snapshot, ReadError>> {
            Result<Snapshot, ReadError> copy = clipboard;
            co_return copy;
        },
        [&inbox] { return DuplicateScope::folder(inbox->id()); },
        answering([&inbox] { return Result<std::shared_ptr<Folder>>(inbox); }), [] {});
    // Reads the store through a context of its own, so it reports what reached the disk and not
    // what the flow's context still holds. Bodies are left out because only the types matter.
    const auto storedTypes = [&] {
        QList<ClipType> types;
        auto reader = ClipStore::makeReadingContext(configuration);
        FetchDescriptor<ClipCard> all;
        all.propertiesToFetch = ClipQueries::propertiesWithoutBody();
        for (const auto& card : *(*reader)->fetch(all))
            types << card->type();
        return types;
    };

    ASSERT_TRUE(disk.fillLeaving(64 * 1024));
    // Base64 turns 3 bytes into 4 characters, so a million bytes become 333,334 groups or
    // 1,333,336 characters, far more than the 65,536 bytes left free.
    const QString text = QString::fromLatin1(QByteArray(1'000'000, 'x').toBase64());
    clipboard = snapshotOf({text});
    const auto full = await(flow.paste());
    // Committed means that the save was attempted; whether anything was stored is told by the
    // result and its toast.
    ASSERT_EQ(full.kind, StepKind::committed);
    EXPECT_EQ(full.message(CaptureSource::clipboard)->text(),
              "Couldn't save: the disk is full. It's kept and tried again with your next paste "
              "or drop");
    ASSERT_EQ(flow.unsaved().size(), 1);
    EXPECT_TRUE(storedTypes().isEmpty());

    disk.emptyFillers();
    // Between the two sizes: room for the kept text of about 1.3 MB, not for the image of 20 MB.
    ASSERT_TRUE(disk.fillLeaving(8'000'000));
    // A PNG of 20 MB: an image whose file carries more after its end, as some do.
    const QByteArray png = smallPng() + QByteArray(20'000'000, '\x7f');
    // The clipboard now holds the image alone, so the text that is saved next can only be the one
    // kept from the failed paste.
    clipboard = Snapshot{};
    clipboard.items.append(CapturedPasteboardItem(
        {ClipRepresentation{"image/png", TypeId::png, png, false}}, std::nullopt));
    const auto partly = await(flow.paste());
    ASSERT_EQ(partly.kind, StepKind::committed);
    // Text and image are decided separately: the image's failure must not undo the text that did
    // fit.
    EXPECT_EQ(partly.result.added, 1);
    const auto toast = partly.message(CaptureSource::clipboard);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->text(), "Pasted text. The image wasn't saved: the disk is full.");
    EXPECT_EQ(toast->tone, ToastTone::problem);
    EXPECT_EQ(storedTypes(), QList<ClipType>{ClipType::text});
    // The image failed in the middle of its write, so the part already written has to be removed
    // again.
    EXPECT_TRUE(QDir(assets.store().dir()).entryList(QDir::Files).isEmpty())
        << "no part of the image is left on the full disk";
}

// Another process holds the store's "write" lease for as long as a drop takes to save.
TEST(PasteFlowBusyStore, DropIsKeptWhileTheStoreIsBusyAndStoredOnceOnTheNextTry)
{
    DiskStore store;
    ASSERT_TRUE(store.context);
    ModelContext& context = *store.context;
    const auto inbox = store.inbox;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    Snapshot clipboard;
    int syncs = 0;
    PasteFlow flow(
        context, assets,
        [&clipboard](CancellationToken) -> QCoro::Task<Result<Snapshot, ReadError>> {
            Result<Snapshot, ReadError> copy = clipboard;
            co_return copy;
        },
        [&inbox] { return DuplicateScope::folder(inbox->id()); },
        answering([&inbox] { return Result<std::shared_ptr<Folder>>(inbox); }), [&syncs] { ++syncs; });
    const QByteArray png = smallPng();
    Snapshot drop = snapshotOf({"dropped text"});
    // Text and image go into one drop because they are stored differently, the image with a file
    // besides its card; both have to be held back together.
    drop.items.append(CapturedPasteboardItem(
        {ClipRepresentation{"image/png", TypeId::png, png, false}}, std::nullopt));
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);

    std::optional<PasteFlow::Step> refused;
    {
        // Cuts the wait for the lease to 300 ms, within this block only, so that the refusal comes
        // quickly.
        ShortUserWritePatience patience(std::chrono::milliseconds(300));
        QObject receiver;
        // The drop is connected and not awaited, so the test goes on at once and can look at the
        // state before the outcome is known.
        QCoro::connect(flow.add(drop), &receiver,
                       [&](const PasteFlow::Step& step) { refused = step; });
        EXPECT_FALSE(refused) << "the drop was decided while the lease was held";
        // Keeps the event loop turning, which the flow needs to finish its wait and deliver the
        // step.
        ASSERT_TRUE(pinora::testing::waitUntil([&] { return refused.has_value(); }));
    }
    EXPECT_EQ(refused->message(CaptureSource::drop),
              (ToastText{"toast.saveFailedKept", std::nullopt, ToastTone::problem}));
    EXPECT_EQ(refused->result.added, 0);
    // Both items are kept, in the order they were dropped and with their full content, since
    // nothing else holds a drop once it is over.
    ASSERT_EQ(flow.unsaved().size(), 2);
    EXPECT_EQ(flow.unsaved()[0].content, "dropped text");
    EXPECT_EQ(flow.unsaved()[1].bytes, png);
    EXPECT_TRUE(store.storedCards().isEmpty());
    EXPECT_TRUE(QDir(assets.store().dir()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(syncs, 0);

    // Released; the user pastes the text they had dropped, as one does to try again.
    holder.reset();
    clipboard = snapshotOf({"dropped text"});
    const auto retried = await(flow.paste());
    EXPECT_EQ(retried.kind, StepKind::committed);
    // The pasted text equals the kept one and is stored once; the second card is the image from
    // the drop, which the clipboard does not hold.
    EXPECT_EQ(retried.result.added, 2);
    EXPECT_FALSE(retried.result.problem.has_value());
    EXPECT_TRUE(flow.unsaved().isEmpty());
    // One sync for the whole retry, although two cards were saved.
    EXPECT_EQ(syncs, 1);

    EXPECT_EQ(await(flow.paste()).kind, StepKind::needsConfirmation) << "the text is stored now";
    // Drops the question the line above raised; the store is read next, and it must hold just the
    // two cards.
    flow.cancel();
    const auto cards = store.storedCards();
    ASSERT_EQ(cards.size(), 2);
    QList<ClipType> types = {cards[0]->type(), cards[1]->type()};
    // Sorted so that the check does not depend on which of the two cards the folder order puts
    // first.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (QList<ClipType>{ClipType::text, ClipType::image}));
}

// The library's files are removed while the program runs: a paste makes no store in their
// place, says the library went missing and keeps what was pasted; once the files are back,
// the next paste stores it once.
TEST(PasteFlowLostStore, APasteIntoALibraryThatWentMissingIsKeptAndMakesNoStore)
{
    DiskStore store;
    ASSERT_TRUE(store.context);
    const auto inbox = store.inbox;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    Snapshot clipboard = snapshotOf({"pasted while gone"});
    clipboard.items.append(CapturedPasteboardItem(
        {ClipRepresentation{"image/png", TypeId::png, smallPng(), false}}, std::nullopt));
    PasteFlow flow(
        *store.context, assets,
        [&clipboard](CancellationToken) -> QCoro::Task<Result<Snapshot, ReadError>> {
            Result<Snapshot, ReadError> copy = clipboard;
            co_return copy;
        },
        [&inbox] { return DuplicateScope::folder(inbox->id()); },
        answering([&inbox] { return Result<std::shared_ptr<Folder>>(inbox); }), [] {});
    // SQLite keeps recent writes in the `-wal` file and its index in `-shm`, so all three have to
    // go and come back together.
    const QStringList files = {store.configuration.url, store.configuration.url + "-wal",
                               store.configuration.url + "-shm"};
    // Moved off their paths, as a removal leaves them to the program, and kept to put back.
    for (const QString& file : files)
        ASSERT_TRUE(!QFileInfo::exists(file) || QFile::rename(file, file + ".away"));

    // The folder object is still in memory and is offered as the destination, so the flow gets as
    // far as saving and has to notice there that the files are gone.
    const auto missing = await(flow.paste());
    ASSERT_EQ(missing.kind, StepKind::committed);
    ASSERT_TRUE(missing.result.problem.has_value());
    // A kind of its own, apart from saveFailed, so the toast can say that the library is missing.
    EXPECT_EQ(missing.result.problem->kind(), Outcome::Kind::libraryMissing);
    EXPECT_EQ(missing.message(CaptureSource::clipboard),
              (ToastText{"toast.libraryMissingKept", std::nullopt, ToastTone::problem}));
    EXPECT_EQ(flow.unsaved().size(), 2);
    // SQLite may create a file that is not there when it opens a path; a new empty store here
    // would hide the loss and stand in the way of the returning files.
    EXPECT_FALSE(QFileInfo::exists(store.configuration.url)) << "a new store was made";
    EXPECT_TRUE(QDir(assets.store().dir()).entryList(QDir::Files).isEmpty());

    for (const QString& file : files)
        ASSERT_TRUE(!QFileInfo::exists(file + ".away") || QFile::rename(file + ".away", file));
    // Only the text is on the clipboard now, so the second card counted below is the image kept
    // from the failed paste.
    clipboard = snapshotOf({"pasted while gone"});
    const auto back = await(flow.paste());
    EXPECT_EQ(back.result.added, 2);
    EXPECT_TRUE(flow.unsaved().isEmpty());
    // Reads the files that were put back, which shows that the retry reached the returned library
    // and not only the context in memory.
    EXPECT_EQ(store.storedCards().size(), 2);
}

// A drop made while another process holds the store waits in line with the window live,
// and is stored once the lease is let go.
TEST(PasteFlowBusyStore, DropWaitsForTheLeaseWithTheWindowLiveAndIsStored)
{
    DiskStore store;
    ASSERT_TRUE(store.context);
    const auto inbox = store.inbox;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    PasteFlow flow(
        *store.context, assets,
        [](CancellationToken) -> QCoro::Task<Result<Snapshot, ReadError>> {
            // The flow needs a reader, but this test only drops, so an empty snapshot is enough.
            Result<Snapshot, ReadError> none = Snapshot{};
            co_return none;
        },
        [&inbox] { return DuplicateScope::folder(inbox->id()); },
        answering([&inbox] { return Result<std::shared_ptr<Folder>>(inbox); }), [] {});
    // The patience is not shortened here, unlike in the test above, so the drop keeps waiting
    // instead of giving up early.
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);

    std::optional<PasteFlow::Step> added;
    QObject receiver;
    QCoro::connect(flow.add(snapshotOf({"dropped while busy"})), &receiver,
                   [&](const PasteFlow::Step& step) { added = step; });
    EXPECT_FALSE(added) << "the drop was decided while the lease was held";
    bool turned = false;
    // A timer of zero fires on the next turn of the event loop. If the wait for the lease blocked
    // this thread, the timer could not run and `turned` would stay false.
    QTimer::singleShot(0, &receiver, [&] { turned = true; });
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return turned; }));
    // The loop has turned with the lease still held, so the drop must be waiting in the background
    // and not finished either way.
    EXPECT_FALSE(added) << "the drop did not wait for the lease";

    holder.reset();
    // Nothing is dropped or pasted again: letting the lease go is enough for the waiting drop to
    // finish.
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return added.has_value(); }));
    EXPECT_EQ(added->result.added, 1);
    EXPECT_TRUE(flow.unsaved().isEmpty());
    const auto cards = store.storedCards();
    ASSERT_EQ(cards.size(), 1);
    // Read back through another context, so the drop is known to be in the store and to hold its
    // own text.
    EXPECT_EQ(cards[0]->content(), "dropped while busy");
}

TEST_F(PasteFlowTest, CapturedMessageTablePerSource)
{
    const QList<std::tuple<ClipType, QString, QString>> cases = {
        {ClipType::text, "toast.pastedText", "toast.addedText"},
        {ClipType::link, "toast.pastedLink", "toast.addedLink"},
        {ClipType::richText, "toast.pastedRichText", "toast.addedRichText"},
        {ClipType::image, "toast.pastedImage", "toast.addedImage"},
        {ClipType::color, "toast.pastedColor", "toast.addedColor"},
        {ClipType::other, "toast.pastedOther", "toast.addedOther"},
    };
    // Goes to ClipboardMessages directly, so each captured type is checked without a paste that
    // would have to produce it.
    for (const auto& [type, pasted, added] : cases) {
        // Without a source argument the message is worded as a paste; a drop has to be named.
        EXPECT_EQ(ClipboardMessages::message(Outcome::captured(type)).key, pasted);
        EXPECT_EQ(ClipboardMessages::message(Outcome::captured(type), CaptureSource::drop).key,
                  added);
    }
}

} // namespace
