/*
 * Runs the home view model through its launch, activations, choice of a folder for new cards and
 * toasts. One fixture uses a fake sync engine that notes how many folders existed at each round,
 * which turns the order of seeding and syncing into a list of numbers. The other works on a store
 * in a file, so that a child process can hold the write lease while the model tries to save.
 * Launches and activations end with a signal, and the tests wait for it before they look at the
 * results.
 */
#include "HomeViewModel.h"

#include "AwaitTask.h"
#include "CardCopyFeedback.h"
#include "ClipQueries.h"
#include "ClipTypeDisplay.h"
#include "DiskStore.h"
#include "FolderSelectionModel.h"
#include "GuiThreadGuard.h"
#include "HomeFixture.h"
#include "L10n.h"
#include "StoreLease.h"
#include "ToastCenter.h"
#include "UsageLedger.h"
#include "support/LeaseHolder.h"
#include "support/SaveThreads.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// A sync engine that notes what the library held when a round was asked for, and may
// bring a folder of the account with its round.
struct FakeSync {
    // Read through the captured pointer at each call, so a test can switch it after the model has
    // been made.
    bool autoSync = true;
    bool bringsFolder = false;
    ModelContext* context = nullptr;
    QList<int> foldersAtRounds;

    // The callbacks keep a pointer to this object, so it has to stay in place for as long as the
    // model may call them, and context must be set before the first round.
    HomeViewModel::Sync sync()
    {
        HomeViewModel::Sync sync;
        sync.enabled = [] { return true; };
        sync.isAutoSyncEnabled = [this] { return autoSync; };
        sync.syncNow = [this](bool onlyIfAutoSync) -> QCoro::Task<void> {
            // A round refused here leaves no entry, so the length of foldersAtRounds counts the
            // rounds that really ran.
            if (onlyIfAutoSync && !autoSync)
                co_return;
            // Counted before the insert below, so an entry tells what the library held when the
            // round began: a first round that brings the folder still notes 0.
            foldersAtRounds.append(int(Folder::live(*context).size()));
            if (bringsFolder) {
                context->insert(Folder::make(QStringLiteral("From the account"), 0));
                EXPECT_TRUE(context->save().ok());
            }
        };
        return sync;
    }
};

class HomeViewModelTest : public ::testing::Test, public HomeFixture {
protected:
    // Pass nullopt for a signed-out user. The id is captured by value and stays the same for the
    // model's whole life.
    std::unique_ptr<HomeViewModel> makeModel(std::optional<QString> user)
    {
        // The fake must count folders in the same context the model works on, or its numbers would
        // say nothing about the model.
        fakeSync.context = context.get();
        HomeViewModel::Dependencies deps{*context, assets, toast, copyFeedback, *selection};
        deps.actions = &actions;
        deps.sync = fakeSync.sync();
        deps.currentUserID = [user] { return user; };
        // Notes the folder count at the moment the link is asked for, then reports that there is
        // none, so no card copy mixes into the launch tests.
        deps.takeDeepLink = [this]() -> std::optional<QUuid> {
            foldersAtDeepLink = int(Folder::live(*context).size());
            return std::nullopt;
        };
        deps.reloadWidgets = [this] { ++widgetReloads; };
        return std::make_unique<HomeViewModel>(deps);
    }

    // Runs a whole first launch. QSignalSpy::wait() needs a signal that arrives during the wait,
    // so this relies on launchFinished coming after bootstrap() has returned. It suits only a
    // model that has not been launched yet, since a second bootstrap() returns false.
    void launch(HomeViewModel& model)
    {
        QSignalSpy finished(&model, &HomeViewModel::launchFinished);
        EXPECT_TRUE(model.bootstrap(Folder::live(*context)));
        EXPECT_TRUE(finished.wait(10'000));
    }

    QStringList folderNames()
    {
        QStringList names;
        for (const auto& folder : Folder::live(*context))
            names.append(folder->name());
        return names;
    }

    // The model's callbacks point into this fixture. Each test keeps its model in a local
    // variable, which is gone before these members are destroyed.
    FakeSync fakeSync;
    ToastCenter toast;
    CardCopyFeedback copyFeedback{pasteboard, assets, ImageTextRecognition::defaultRecognizer()};
    std::unique_ptr<FolderSelectionModel> selection =
        FolderSelectionModel::initMainWindow(&groupDefaults, hiddenSmart);
    // Stays at -1 until the link is asked for, so a 0 proves that the question came and that no
    // folder existed then.
    int foldersAtDeepLink = -1;
};

} // namespace

// Both rounds must find the two starter folders. Had the launch sync run before the seed, the
// first entry would be 0.
TEST_F(HomeViewModelTest, SignedOutTheStarterFoldersComeBeforeTheLaunchSync)
{
    auto model = makeModel(std::nullopt);
    launch(*model);
    EXPECT_EQ(foldersAtDeepLink, 0) << "the link is taken before anything is seeded";
    // The seed asks for a round of its own; the launch sync follows it.
    EXPECT_EQ(fakeSync.foldersAtRounds, (QList<int>{2, 2}));
    EXPECT_EQ(folderNames().size(), 2);
    // The repaired selection names the first starter folder.
    EXPECT_EQ(selection->selectionID(), Folder::live(*context).first()->id());
    // By the end of the launch the actions have also been given folders to switch to.
    EXPECT_FALSE(actions.switchTargets().isEmpty());
}

// The only round starts with 0 folders and brings one. The library is then no longer empty, so
// nothing is seeded, and the round that a seed asks for does not happen either.
TEST_F(HomeViewModelTest, SignedInTheLaunchSyncComesFirstAndItsFoldersWin)
{
    fakeSync.bringsFolder = true;
    auto model = makeModel(QStringLiteral("user-1"));
    launch(*model);
    ASSERT_EQ(fakeSync.foldersAtRounds.size(), 1);
    EXPECT_EQ(fakeSync.foldersAtRounds.first(), 0);
    EXPECT_EQ(folderNames(), QStringList{"From the account"}) << "no starter folders beside them";
}

// The counterpart of the test above: the round starts with 0 folders and brings none, so the two
// starter folders are made and the next round finds 2.
TEST_F(HomeViewModelTest, SignedInWithNothingSyncedTheStarterFoldersFollowTheSync)
{
    auto model = makeModel(QStringLiteral("user-1"));
    launch(*model);
    // The launch sync found nothing; the seed after it asks for a round of its own.
    EXPECT_EQ(fakeSync.foldersAtRounds, (QList<int>{0, 2}));
    EXPECT_EQ(folderNames().size(), 2);
}

TEST_F(HomeViewModelTest, TheLaunchRunsOncePerViewModelAndNoRoundWhileAutoSyncIsOff)
{
    fakeSync.autoSync = false;
    auto model = makeModel(std::nullopt);
    launch(*model);
    // Called directly, not through launch(), because a refused bootstrap would leave that helper
    // waiting for its signal.
    EXPECT_FALSE(model->bootstrap(Folder::live(*context)));
    // The fake skips only rounds asked for with onlyIfAutoSync, so an empty list also shows that
    // no unconditional round was asked for.
    EXPECT_TRUE(fakeSync.foldersAtRounds.isEmpty());
    EXPECT_EQ(folderNames().size(), 2) << "seeded once, not twice";
}

TEST_F(HomeViewModelTest, ASmartFolderShownSendsNewCardsToTheFirstFolder)
{
    // The selection was built with hiddenSmart before this body runs, so the stored setting and
    // the selection's own value are both emptied before a smart folder is selected.
    groupDefaults.setString(QStringLiteral("hiddenSmartFolders"), QString());
    selection->setHiddenSmartRaw(QString());
    // Added in the reverse of their positions, so the expected result cannot come from the order
    // of insertion.
    auto second = addFolder("Second", 1);
    auto first = addFolder("First", 0);
    auto model = makeModel(std::nullopt);
    selection->select(smartFolderId(SmartFolder::recents));
    EXPECT_EQ(await(model->destinationFolder()), first);
    selection->select(second->id());
    EXPECT_EQ(await(model->destinationFolder()), second);
}

// No launch runs here: destinationFolder() itself has to make the folder when the library has
// none, and what it returns must be the first live one.
TEST_F(HomeViewModelTest, WithNoFolderTheDestinationIsAStarterFolderMadeNow)
{
    auto model = makeModel(std::nullopt);
    const auto folder = await(model->destinationFolder());
    ASSERT_TRUE(folder);
    EXPECT_EQ(Folder::live(*context).first()->id(), folder->id());
}

TEST_F(HomeViewModelTest, ActivationAsksForASyncOnlyWhileAutoSyncIsOnAndHidingReloadsWidgets)
{
    addFolder("Inbox", 0);
    auto model = makeModel(std::nullopt);
    QSignalSpy activations(model.get(), &HomeViewModel::activationFinished);
    model->sceneActivated();
    // The activation may finish inside the call or later. A bare wait() would miss a signal that
    // has already come, so the count is looked at first.
    ASSERT_TRUE(activations.count() == 1 || activations.wait(5000));
    EXPECT_EQ(fakeSync.foldersAtRounds.size(), 1);
    fakeSync.autoSync = false;
    model->sceneActivated();
    ASSERT_TRUE(activations.count() == 2 || activations.wait(5000));
    // Still 1: the second activation finished without a round because auto sync was off.
    EXPECT_EQ(fakeSync.foldersAtRounds.size(), 1);
    // Compared with a count taken here, as the activations before may have reloaded the widgets
    // too.
    const int reloads = widgetReloads;
    model->sceneWentToBackground();
    EXPECT_EQ(widgetReloads, reloads + 1);
}

TEST(HomeViewModelCopiedMessage, NamesTheCardCutByCharactersAsTheUserCountsThem)
{
    // Distinct texts for the two keys, so the table also shows which one was used.
    l10n::setTable({{"toast.copiedCard %@", "untitled:%@"},
                    {"toast.copiedCardContent %@", "titled:%@"},
                    {"toast.copiedImage", "image"},
                    {"clipType.text", "Text"}});
    // One thumb with its skin tone is two code points and four UTF-16 units, so these 16
    // characters have a QString size of 64. A cut by size would keep only four of them.
    const QString thumbs = QString("👍🏽").repeated(16);
    struct Case {
        QString title;
        QString content;
        QString preview;
        ClipType type;
        QString expected;
    };
    // The limit is sixteen characters: the twenty letters are cut after "p" and get an ellipsis,
    // while "exactly sixteen!" fits to the last character and gets none. A title wins over the
    // content, and with no text at all the type's label is used.
    const Case cases[] = {
        {"", "", "", ClipType::image, "image"},
        {"Groceries", "milk", "milk", ClipType::text, "titled:Groceries"},
        {"", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst", ClipType::text,
         "untitled:abcdefghijklmnop…"},
        {"", "exactly sixteen!", "exactly sixteen!", ClipType::text, "untitled:exactly sixteen!"},
        // Seventeen thumbs with a skin tone: sixteen whole ones stay, none is split.
        {"", thumbs + "👍🏽", thumbs + "👍🏽", ClipType::text, "untitled:" + thumbs + "…"},
        {"", QString("e\u0301").repeated(17), QString("e\u0301").repeated(17), ClipType::text,
         "untitled:" + QString("e\u0301").repeated(16) + "…"},
        // No preview stored: the content's preview stands in.
        {"", "  from content", "", ClipType::text, "untitled:from content"},
        {"", "", "", ClipType::text, "untitled:" + ClipTypeDisplay::label(ClipType::text)},
    };
    for (const Case& c : cases) {
        auto card = ClipCard::make(c.title, c.content, c.type, nullptr);
        // Set after the card is made, so that the card holds the row's preview even where that is
        // empty.
        card->setPreviewText(c.preview);
        EXPECT_EQ(HomeViewModel::copiedMessage(*card), c.expected) << c.content.toStdString();
    }
    // The table is shared by the whole process, so the default one is put back for the tests that
    // follow. The dereference needs that file to be readable.
    l10n::setTable(*l10n::readTable(l10n::defaultTablePath()));
}

TEST(HomeViewModelCaptureResult, APartialCaptureIsAProblemAndABusyOneSaysNothing)
{
    using namespace ClipboardCapture;
    using Kind = PasteFlow::Step::Kind;
    HomeFixture fixture;
    ToastCenter toast;
    CardCopyFeedback feedback{fixture.pasteboard, fixture.assets,
                              ImageTextRecognition::defaultRecognizer()};
    auto selection = FolderSelectionModel::initMainWindow(&fixture.groupDefaults);
    // Only the required dependencies are given; showing a capture result has to work without sync,
    // actions or callbacks.
    HomeViewModel model({*fixture.context, fixture.assets, toast, feedback, *selection});

    struct Case {
        PasteFlow::Step step;
        bool shown;
        ToastCenter::Tone tone;
    };
    // Two cards were saved and one image was refused. The problem decides the tone, not the number
    // saved.
    BatchResult partial{2, std::nullopt, Outcome(Outcome::Kind::imageTooLarge), {}};
    BatchResult savedOne{1, ClipType::text, std::nullopt, {}};
    BatchResult failedAfterOne{1, ClipType::text, Outcome(Outcome::Kind::saveFailed), {}};
    // The tone in the rows that show nothing is a filler and is never compared.
    const Case cases[] = {
        {PasteFlow::Step::committed(savedOne), true, ToastCenter::Tone::Done},
        {PasteFlow::Step::committed(partial), true, ToastCenter::Tone::Problem},
        {PasteFlow::Step::committed(failedAfterOne), true, ToastCenter::Tone::Problem},
        {PasteFlow::Step::of(Kind::empty), true, ToastCenter::Tone::Problem},
        {PasteFlow::Step::rejected(ReadError::clipboardUnreadable), true,
         ToastCenter::Tone::Problem},
        {PasteFlow::Step::of(Kind::busy), false, ToastCenter::Tone::Done},
        {PasteFlow::Step::of(Kind::noDestination), false, ToastCenter::Tone::Done},
    };
    for (const Case& c : cases) {
        // Clears the toast of the row before, which would otherwise pass for one shown by a busy
        // step.
        toast.hide();
        model.showCaptureResult(c.step, CaptureSource::clipboard);
        EXPECT_EQ(toast.isShown(), c.shown) << int(c.step.kind);
        if (c.shown) {
            EXPECT_EQ(toast.tone(), c.tone)
                << int(c.step.kind) << " " << toast.messageText().toStdString();
        }
    }
}

namespace {

// A view model over a store in a file, whose "write" lease another process can hold.
class HomeViewModelOnDiskTest : public ::testing::Test, public DiskStore {
protected:
    // A saved card whose use the widget recorded in the ledger.
    std::shared_ptr<ClipCard> usedElsewhere()
    {
        auto card =
            ClipCard::make(QString(), QStringLiteral("used elsewhere"), ClipType::text, inbox);
        card->setFolderID(inbox->id());
        context->insert(card);
        EXPECT_TRUE(context->save().ok());
        // The use goes into the ledger only. The card's own lastUsedAt stays empty until an
        // activation folds the ledger into the store.
        EXPECT_TRUE(UsageLedger::record(card->id()));
        return card;
    }

    // Reads through a context of its own, so it sees what reached the file and not what the test's
    // context holds in memory. A store that cannot be opened and a missing card also give nullopt,
    // just like a card never used.
    std::optional<QDateTime> storedLastUse(const QUuid& id) const
    {
        auto reader = ClipStore::makeReadingContext(configuration);
        if (!reader)
            return std::nullopt;
        auto card = ClipQueries::storedCard(**reader, id);
        return card && *card ? (*card)->lastUsedAt() : std::nullopt;
    }

    std::unique_ptr<HomeViewModel> makeModel()
    {
        HomeViewModel::Dependencies deps{*context, assets, toast, copyFeedback, *selection};
        // Keeps the label alone, which is enough to tell which step failed.
        deps.recordFailure = [this](const Error&, const char* label) {
            failures.append(QString::fromLatin1(label));
        };
        deps.reloadWidgets = [] {};
        // Hands the link over once: the exchange leaves nullopt behind, so a second request finds
        // no link.
        deps.takeDeepLink = [this] { return std::exchange(linkedCard, std::nullopt); };
        return std::make_unique<HomeViewModel>(deps);
    }

    // Declared before the assets, which are built on its path, so the directory is also removed
    // after them.
    QTemporaryDir images;
    LocalCardAssets assets{ImageStore(images.path())};
    MemoryPasteboard pasteboard;
    MemoryDefaultsSuite groupDefaults;
    ToastCenter toast;
    CardCopyFeedback copyFeedback{pasteboard, assets, ImageTextRecognition::defaultRecognizer()};
    std::unique_ptr<FolderSelectionModel> selection =
        FolderSelectionModel::initMainWindow(&groupDefaults, QString());
    QStringList failures;
    // The card of a copy link waiting to be taken.
    std::optional<QUuid> linkedCard;
};

} // namespace

// A card link from the widget copies the card, however large, while the window goes on: the
// body is read on the thread pool (the test programs' guard fails a body of megabytes read
// on the GUI thread) and reaches the clipboard whole.
TEST_F(HomeViewModelOnDiskTest, ALinkedCardOfMegabytesIsCopiedWhole)
{
    // Twice the guard's limit in characters puts the body well beyond it. The tail ends with a
    // non-ASCII letter near its end, so a body cut short or wrongly decoded would not compare
    // equal.
    QString body(2 * GuiThreadGuard::largeBodyBytes, QLatin1Char('x'));
    body += QStringLiteral(" und zurück");
    auto card = ClipCard::make(QStringLiteral("Big"), body, ClipType::text, inbox);
    card->setFolderID(inbox->id());
    context->insert(card);
    ASSERT_TRUE(context->save().ok());
    linkedCard = card->id();
    // Only the id is kept, so the card leaves memory and the link has to ask the store.
    card.reset();
    auto model = makeModel();
    const qint64 before = pasteboard.changeCount();

    model->consumeDeepLink(Folder::live(*context));
    // The toast marks the end of the copy; waiting for it keeps the event loop turning while the
    // body is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast.isShown(); }, 10000));
    EXPECT_EQ(toast.tone(), ToastCenter::Tone::Done) << toast.messageText().toStdString();
    EXPECT_GT(pasteboard.changeCount(), before);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(pasteboard.plainText() == body);
}

TEST_F(HomeViewModelOnDiskTest,
       AnActivationFoldsTheLedgerOnceTheLeaseIsFreeWithoutHoldingUpTheWindow)
{
    auto card = usedElsewhere();
    auto model = makeModel();
    QSignalSpy activations(model.get(), &HomeViewModel::activationFinished);
    // Made after usedElsewhere(), whose own save runs on the test's thread and is not meant to be
    // counted.
    SaveThreads saves(nullptr);

    // The lease is held by a child process, so the model meets the same obstacle as with another
    // running program.
    ChildProcess holder = holdLeaseInChild(configuration.url, StoreLease::writePurpose);
    model->sceneActivated();
    EXPECT_EQ(activations.count(), 0) << "the call returns before the wait ends";
    // Nothing may be folded into the card in memory while the lease is still held.
    EXPECT_FALSE(card->lastUsedAt());
    holder.reset();

    ASSERT_TRUE(activations.count() == 1 || activations.wait(5000));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(',').toStdString();
    // The card in memory and the one in the file must both have the use, as the window shows the
    // first and the next start reads the second.
    EXPECT_TRUE(card->lastUsedAt().has_value());
    EXPECT_TRUE(storedLastUse(card->id()).has_value());
    EXPECT_TRUE(UsageLedger::load().isEmpty()) << "what was folded leaves the ledger";
    EXPECT_EQ(saves.onGuiThread(), 0);
}

// Another process keeps the store past the fold's bound: the failure is recorded, nothing
// is written, and the ledger keeps the uses for the next activation.
TEST_F(HomeViewModelOnDiskTest, AFoldThatCannotGetTheStoreKeepsTheLedger)
{
    auto card = usedElsewhere();
    auto model = makeModel();
    QSignalSpy activations(model.get(), &HomeViewModel::activationFinished);

    ChildProcess holder = holdLeaseInChild(configuration.url, StoreLease::writePurpose);
    model->sceneActivated();
    // Here the lease is not released, so the activation ends only when the fold gives up. The
    // longer wait leaves room for that.
    ASSERT_TRUE(activations.count() == 1 || activations.wait(10000));
    EXPECT_EQ(failures, QStringList{QStringLiteral("usage_ledger.ingest")});
    holder.reset();
    EXPECT_FALSE(storedLastUse(card->id()).has_value());
    EXPECT_TRUE(UsageLedger::load().contains(card->id()));
    // The ledger outlives the test; later ones start from an empty one.
    if (const auto ledger = UsageLedger::store()) {
        EXPECT_TRUE(ledger->acknowledge(UsageLedger::load()).ok());
    }
}

TEST_F(HomeViewModelOnDiskTest, AStarterFolderWaitsForTheLeaseAndABusyStoreSaysSo)
{
    // Without the inbox no folder is left, so destinationFolder() has to write a new one and needs
    // the lease for it.
    context->remove(inbox);
    ASSERT_TRUE(context->save().ok());
    auto model = makeModel();
    ChildProcess holder = holdLeaseInChild(configuration.url, StoreLease::writePurpose);

    // Shortens the wait for the lease to 50 ms while this object lives, so the test need not sit
    // through the usual one.
    ShortUserWritePatience patience(std::chrono::milliseconds(50));
    EXPECT_EQ(await(model->destinationFolder()), nullptr);
    EXPECT_TRUE(toast.isShown());
    EXPECT_EQ(toast.tone(), ToastCenter::Tone::Problem);
    EXPECT_TRUE(Folder::live(*context).isEmpty());
    // A folder left unsaved in the context would be written by the next unrelated save, so the
    // failed attempt must leave no pending change.
    EXPECT_FALSE(context->hasChanges());
}
