/*
 * Drives HomeScreen from C++ without a QML view: the tests call what the view would call and check
 * the screen's state, its signals, its toasts and the cards in the store. makeScreen builds a
 * screen over the fixture's services; tests that need an account, a sync engine or a link router
 * fill in those services and build the environment themselves. Screens are local to a test while
 * the environment is a member of the fixture, so the environment outlives the screen that points
 * to it. Saves, pastes, imports and reads from disk may finish later, so their results are waited
 * for.
 */
#include "HomeScreen.h"

#include "CardEditor.h"
#include "CardEditorSheet.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "DailyHintModel.h"
#include "DeepLinkRouter.h"
#include "DiskStore.h"
#include "FolderSelectionModel.h"
#include "GuiThreadGuard.h"
#include "HomeFixture.h"
#include "L10n.h"
#include "ManualSyncFlow.h"
#include "PasteFlow.h"
#include "ToastCenter.h"
#include "support/FakeSync.h"

#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

class HomeScreenTest : public ::testing::Test, public HomeFixture {
protected:
    // A home screen over the fixture's library, built as QML builds it.
    std::unique_ptr<HomeScreen> makeScreen()
    {
        // Replaces the environment of an earlier call, so a screen made over that one has to be
        // gone by now.
        environment = std::make_unique<HomeEnvironment>(services());
        auto screen = std::make_unique<HomeScreen>();
        // The QML engine makes these two calls around setting an object's properties. Here the
        // environment comes after both, so the screen has to take it up when it is set, not on
        // completion.
        screen->classBegin();
        screen->componentComplete();
        screen->setEnvironment(environment.get());
        return screen;
    }

    // Takes the list of what to hide, not of what to show: "images" leaves recents as a target.
    // The tests call it before makeScreen, so that the screen starts out with the setting.
    void showSmartFolders(const QString& hidden)
    {
        hiddenSmart = hidden;
        groupDefaults.setString(QStringLiteral("hiddenSmartFolders"), hidden);
    }

    std::unique_ptr<HomeEnvironment> environment;
};

// Flattens the menu to object names, with a dash for a divider, so that one comparison covers the
// rows, their order and the dividers between them.
QStringList names(const QList<HomeScreen::MenuEntry>& entries)
{
    QStringList out;
    for (const auto& entry : entries)
        out.append(entry.kind == HomeScreen::MenuEntry::Kind::divider ? QStringLiteral("—")
                                                                      : entry.objectName);
    return out;
}

} // namespace

TEST(HomeScreenDrop, ADropIsTakenOnlyWhileNothingElseHoldsTheWindow)
{
    using C = HomeScreen::DropConditions;
    // Each row after the first sets a single flag and leaves the others at their defaults, which
    // shows that one condition is enough to refuse a drop.
    struct Case {
        C conditions;
        bool enabled;
    };
    const Case cases[] = {
        {C{}, true},
        {C{.selectionActive = true}, false},
        {C{.pasteBusy = true}, false},
        {C{.promptPending = true}, false},
        {C{.signInSheetShown = true}, false},
        {C{.editorShown = true}, false},
        {C{.manageFoldersShown = true}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(HomeScreen::isDropEnabled(cases[i].conditions), cases[i].enabled) << "row " << i;
}

// Three things turn the target off and on again in turn, which makes the six changes counted at
// the end. A signal sent without a change, or a change without a signal, breaks that count.
TEST_F(HomeScreenTest, TheSheetsAndAPendingPromptTurnTheDropTargetOff)
{
    addFolder("Inbox", 0);
    auto screen = makeScreen();
    QSignalSpy changes(screen.get(), &HomeScreen::dropEnabledChanged);
    EXPECT_TRUE(screen->isDropEnabled());
    // A made-up id will do: the selection counts as active whether or not a card with that id is
    // stored.
    screen->selection()->toggle(QUuid::createUuid());
    EXPECT_FALSE(screen->isDropEnabled()) << "picking cards";
    screen->selection()->cancel();
    screen->setShowManageFolders(true);
    EXPECT_FALSE(screen->isDropEnabled());
    screen->setShowManageFolders(false);
    screen->newTextCard();
    EXPECT_FALSE(screen->isDropEnabled());
    screen->setShowingEditor(false);
    EXPECT_TRUE(screen->isDropEnabled());
    EXPECT_EQ(changes.count(), 6);
}

TEST_F(HomeScreenTest, TheEditorWritesANewCardIntoTheFolderShownOrEditsAStoredOne)
{
    showSmartFolders(QStringLiteral("recents,images"));
    addFolder("First", 0);
    auto second = addFolder("Second", 1);
    auto screen = makeScreen();
    // The second folder is shown, so a card that went to the first one by default would be
    // noticed.
    screen->selectScope(second->id().toString());
    EXPECT_EQ(screen->editorObject(), nullptr);

    screen->newTextCard();
    auto* sheet = qobject_cast<CardEditorSheet*>(screen->editorObject());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->editor()->isNew());
    sheet->editor()->setContent(QStringLiteral("  written in the editor\n"));
    sheet->save();
    // The editor closes once the save is through, which can be after save() returns, so the count
    // of cards has to wait for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->showingEditor(); }, 5000));
    EXPECT_EQ(screen->editorObject(), nullptr);
    EXPECT_EQ(cardsIn(second), 1);

    // Edit opens it on a stored card; Save writes the change into that card.
    auto stored = addCard(second, QStringLiteral("old words"));
    screen->beginEditing(stored->id().toString());
    // Fetched again because the screen had no editor object after the last one closed; the earlier
    // pointer is not to be used any more.
    sheet = qobject_cast<CardEditorSheet*>(screen->editorObject());
    ASSERT_TRUE(sheet);
    // No view is there to call prepare. Over the library in memory the content can be read right
    // after it, whereas the test over a disk store below has to wait.
    sheet->prepare();
    EXPECT_EQ(sheet->editor()->content(), "old words");
    sheet->editor()->setContent(QStringLiteral("new words"));
    sheet->save();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->showingEditor(); }, 5000));
    EXPECT_EQ(stored->content(), "new words");
    screen->beginEditing(QUuid::createUuid().toString());
    EXPECT_FALSE(screen->showingEditor()) << "a card no longer stored opens nothing";

    // Cancel closes it and writes nothing.
    screen->newTextCard();
    sheet = qobject_cast<CardEditorSheet*>(screen->editorObject());
    ASSERT_TRUE(sheet);
    sheet->editor()->setContent(QStringLiteral("never kept"));
    sheet->discard();
    EXPECT_FALSE(screen->showingEditor());
    // Two cards: the one written in the editor and the one added directly. The discarded text
    // would have made a third.
    EXPECT_EQ(cardsIn(second), 2);
}

namespace {

// Keeps every thread of the pool busy until released, so that a read the view starts there
// is still out while the test looks at the view: a short body is otherwise read before the
// view is looked at, whenever the pool gets to it first.
class PoolHeld {
public:
    // One blocked task for each thread the pool may run: with a maximum of 8, eight tasks wait and
    // a ninth stays in the queue.
    PoolHeld() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] { m_gate.acquire(); });
    }
    // A failed ASSERT leaves the test early; releasing here keeps the pool from staying blocked
    // for the tests that follow.
    ~PoolHeld() { release(); }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;

    // Hands out one permit for each waiting task. The count then drops to zero, so the call from
    // the destructor after an explicit release adds nothing.
    void release()
    {
        m_gate.release(m_threads);
        m_threads = 0;
    }

private:
    // Starts without permits, so the tasks block as soon as they run.
    QSemaphore m_gate;
    int m_threads;
};

} // namespace

namespace {

// The home screen over a library on disk, where a card's body is read apart from the window.
class HomeScreenOnDiskTest : public HomeScreenTest {
protected:
    // Puts the disk store's context in place of the one in memory before a screen is made, so
    // addCard, services() and the screen work on the disk store. disk.context is empty from here
    // on.
    HomeScreenOnDiskTest() { context = std::move(disk.context); }

    // What the store holds of the card now.
    std::shared_ptr<ClipCard> stored(const QUuid& id) const
    {
        // Lifts the guard's ban on large bodies for this scope; the test may read here what the
        // screen must not.
        GuiThreadGuard::AllowLargeReads looking;
        auto reader = ClipStore::makeReadingContext(disk.configuration);
        if (!reader)
            return nullptr;
        auto card = ClipQueries::storedCard(**reader, id);
        return card ? *card : nullptr;
    }

    DiskStore disk;
};

} // namespace

// Edit opens the sheet at once with the title, and the body follows from the thread pool
// (the test programs' guard fails a body of megabytes read on the GUI thread). A short body
// goes into the text editor; one too long for it shows its start and a note, and a save of
// the title leaves it as stored, byte for byte.
TEST_F(HomeScreenOnDiskTest, EditOpensAtOnceAndABodyTooLongToEditStaysAsStored)
{
    using Area = CardEditorSheet::ContentArea;
    // Twice the guard's limit, so a read on the GUI thread is caught. The tail has a letter
    // outside ASCII and a line break, which a wrong decoding, a trim or a cut at the end would
    // change.
    QString large(2 * GuiThreadGuard::largeBodyBytes, QLatin1Char('x'));
    large += QStringLiteral(" und zurück\n");
    struct Case {
        const char* name;
        QString body;
        Area area;
        // What the user types into the content, when the editor offers it.
        QString typed;
        QString storedAfter;
    };
    // The long text has nothing typed, as it gets no text editor, and so what is stored afterwards
    // equals the body it began with.
    const Case cases[] = {
        {"a short text", QStringLiteral("old words"), Area::TextEditor, QStringLiteral("new words"),
         QStringLiteral("new words")},
        {"megabytes of text", large, Area::LongText, QString(), large},
    };
    // One screen serves both cases, so the second also shows that nothing of the first sheet is
    // left over.
    auto screen = makeScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the id is kept, so the card leaves memory and the editor has to ask the store.
        const QUuid id = addCard(disk.inbox, c.body)->id();
        // Has to come before beginEditing and prepare: a read that reached a free thread first
        // could finish before the Opening state is checked.
        PoolHeld reading;
        screen->beginEditing(id.toString());
        auto* sheet = qobject_cast<CardEditorSheet*>(screen->editorObject());
        ASSERT_TRUE(sheet);
        sheet->prepare();
        EXPECT_EQ(sheet->contentArea(), Area::Opening);
        EXPECT_FALSE(sheet->canSave()) << "nothing is saved before the body is in";
        // The title field takes typing at once, and keeps it when the body arrives.
        sheet->editor()->setTitle(QStringLiteral("Renamed"));
        // From here the read can run. The wait below also lets the event loop deliver its result
        // to the sheet.
        reading.release();

        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->edited().has_value(); }, 5000));
        EXPECT_EQ(sheet->contentArea(), c.area);
        EXPECT_EQ(sheet->editor()->title(), "Renamed");
        EXPECT_TRUE(sheet->canSave());
        if (c.area == Area::LongText) {
            EXPECT_EQ(sheet->lockedText(), CardEditor::previewOf(c.body));
            // The limit is in UTF-8 bytes, while size() of a QString counts UTF-16 units, hence
            // the conversion.
            EXPECT_LE(sheet->lockedText().toUtf8().size(), CardEditor::previewBytes);
            EXPECT_EQ(sheet->note(), l10n::text("editor.contentTooLong"));
        } else {
            EXPECT_EQ(sheet->editor()->content(), c.body);
            sheet->editor()->setContent(c.typed);
        }
        sheet->save();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->showingEditor(); }, 5000));
        // Read afresh after the editor has closed, so the title and body checked are those that
        // reached the store.
        const auto card = stored(id);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->title(), "Renamed");
        GuiThreadGuard::AllowLargeReads looking;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies on a failure,
        // megabytes of them.
        EXPECT_TRUE(card->content() == c.storedAfter) << "the body as stored";
    }
}

// With images hidden the targets are recents, A and B, in that order. From B a step forward wraps
// to recents, and a step back from there wraps to B again.
TEST_F(HomeScreenTest, StepsWrapAroundAndRememberTheirDirection)
{
    showSmartFolders(QStringLiteral("images"));
    auto a = addFolder("A", 0);
    auto b = addFolder("B", 1);
    auto screen = makeScreen();
    screen->selectScope(b->id().toString());

    EXPECT_TRUE(screen->stepFolder(1));
    EXPECT_EQ(screen->folderSelection()->selectionID(), smartFolderId(SmartFolder::recents));
    EXPECT_EQ(screen->switchDirection(), 1);
    EXPECT_TRUE(screen->stepFolder(-1));
    EXPECT_EQ(screen->folderSelection()->selectionID(), b->id()) << "before the first is the last";
    EXPECT_EQ(screen->switchDirection(), -1);

    // Slots count from one: 1 is recents, 2 is A and 3 is B. A slot past the last leaves the
    // selection as it is.
    screen->selectFolderSlot(2);
    EXPECT_EQ(screen->folderSelection()->selectionID(), a->id());
    EXPECT_EQ(screen->switchDirection(), -1) << "a jump keeps the direction";
    screen->selectFolderSlot(4);
    EXPECT_EQ(screen->folderSelection()->selectionID(), a->id()) << "no fourth slot";
}

// A step needs somewhere else to go: with a single target, wrapping around would only arrive at
// the same folder, so both directions report false.
TEST_F(HomeScreenTest, WithOneTargetOrNoneThereIsNoStep)
{
    auto screen = makeScreen();
    EXPECT_FALSE(screen->stepFolder(1));
    EXPECT_FALSE(screen->hasScope());
    EXPECT_EQ(screen->currentFolderIconName(), "folder");
    EXPECT_FALSE(screen->hasCurrentFolderName());

    // Added after the screen was made, and the screen is told nothing: it has to notice the save
    // by itself.
    addFolder("Only", 0);
    EXPECT_TRUE(screen->hasScope()) << "a folder made elsewhere shows at once";
    EXPECT_FALSE(screen->stepFolder(1));
    EXPECT_FALSE(screen->stepFolder(-1));
    EXPECT_EQ(screen->currentFolderName(), "Only");
}

TEST_F(HomeScreenTest, TheFolderMenuHasNoDividerNextToAnother)
{
    struct Case {
        QString hidden;
        int folders;
        QStringList rows;
    };
    // A divider separates groups that have rows, so the smart folders alone get one before the
    // manage entry and both groups together get two. The first row has no targets, and its menu
    // still starts with a divider.
    const Case cases[] = {
        {"recents,images", 0, {"—", "home.folderMenu.manage"}},
        {"images", 0, {"home.folderMenu.smart.0", "—", "home.folderMenu.manage"}},
        {"",
         2,
         {"home.folderMenu.smart.0", "home.folderMenu.smart.1", "—", "home.folderMenu.folder.0",
          "home.folderMenu.folder.1", "—", "home.folderMenu.manage"}},
        {"recents,images", 1, {"home.folderMenu.folder.0", "—", "home.folderMenu.manage"}},
    };
    for (const Case& c : cases) {
        // A library of its own for each row, so folders of the row before do not count.
        context = memoryContext();
        showSmartFolders(c.hidden);
        for (int i = 0; i < c.folders; ++i)
            addFolder(QStringLiteral("Folder %1").arg(i), i);
        auto screen = makeScreen();
        EXPECT_EQ(names(screen->folderMenuEntries()), c.rows) << c.hidden.toStdString();
        int current = 0;
        for (const auto& entry : screen->folderMenuEntries())
            current += entry.isCurrent;
        // One entry is marked current as soon as there is a target. Only the row with no folders
        // and both smart folders hidden expects none.
        EXPECT_EQ(current, c.folders > 0 || c.hidden != "recents,images" ? 1 : 0);
        // The screen has to go before the next round replaces the library and the environment it
        // stands on.
        screen.reset();
    }
}

TEST_F(HomeScreenTest, TheFolderNameIsTheUsersAndTheSmartNameTheTables)
{
    showSmartFolders(QString());
    auto folder = addFolder("Work & <b>play</b>", 0);
    auto screen = makeScreen();
    screen->selectScope(smartFolderId(SmartFolder::images).toString());
    EXPECT_EQ(screen->currentFolderIconName(), "photo.stack");
    screen->selectScope(folder->id().toString());
    EXPECT_EQ(screen->currentFolderName(), "Work & <b>play</b>");
    EXPECT_EQ(screen->currentFolderIconName(), "folder.fill");
    // The key is the id without braces, although selectScope was given the form with them; a
    // comparison of the two as text would fail.
    EXPECT_EQ(screen->scopeKey(), folder->id().toString(QUuid::WithoutBraces));
}

TEST_F(HomeScreenTest, EscapeOrAClickAwayClosesAnEmptySearchOnly)
{
    auto screen = makeScreen();
    QSignalSpy focus(screen.get(), &HomeScreen::searchFocusRequested);
    // This one shortcut opens the search and accounts for both focus requests counted below.
    EXPECT_TRUE(screen->handleSearchKey(Qt::Key_F, Qt::ControlModifier, false));
    EXPECT_TRUE(screen->isSearchPresented());
    EXPECT_EQ(focus.count(), 2);
    screen->setSearchText(QStringLiteral("  "));
    EXPECT_EQ(screen->searchQuery(), "") << "spaces search nothing";
    // Whether the field closes depends on the text as typed, not on the trimmed query: two spaces
    // search for nothing, yet they keep it open.
    screen->searchEditingEnded(QStringLiteral("  "));
    EXPECT_TRUE(screen->isSearchPresented());
    screen->setSearchText(QString());
    screen->searchEditingEnded(QString());
    EXPECT_FALSE(screen->isSearchPresented());
    EXPECT_FALSE(screen->showsSearchField());
}

TEST_F(HomeScreenTest, APasteLandsInTheFolderShownOrTheFirstWhileASmartFolderIsShown)
{
    showSmartFolders(QStringLiteral("images"));
    auto first = addFolder("First", 0);
    auto second = addFolder("Second", 1);
    auto screen = makeScreen();
    screen->selectScope(second->id().toString());

    // Puts a text on the pasteboard, pastes it and takes the toast as the sign that the paste is
    // over. The spy has to exist before paste() is called, or a toast shown during the call would
    // be missed.
    auto pasteText = [&](const QString& text) {
        PasteboardItem item;
        item.setData(QStringLiteral("public.utf8-plain-text"), text.toUtf8());
        pasteboard.setExternalItems({item});
        QSignalSpy shown(screen->toast(), &ToastCenter::presentationIDChanged);
        screen->paste();
        // A toast that came during the call is already in the spy; waiting for another would then
        // run into the timeout.
        EXPECT_TRUE(!shown.isEmpty() || shown.wait(5000));
        EXPECT_FALSE(screen->pasteFlow()->isBusy());
    };
    pasteText(QStringLiteral("into the second"));
    EXPECT_EQ(cardsIn(second), 1);
    EXPECT_EQ(screen->toast()->tone(), ToastCenter::Tone::Done);

    // Recents gathers cards and owns none, so the paste goes to the first folder and the count of
    // the second stays at 1.
    screen->selectScope(smartFolderId(SmartFolder::recents).toString());
    pasteText(QStringLiteral("while recents show"));
    EXPECT_EQ(cardsIn(first), 1);
    EXPECT_EQ(cardsIn(second), 1);
}

TEST_F(HomeScreenTest, AnImportedImageIsReadWithinTheLimitAndNeverFromAFifo)
{
    auto folder = addFolder("Pictures", 0);
    auto screen = makeScreen();
    screen->selectScope(folder->id().toString());
    QTemporaryDir files;
    // Returns the tone of the toast that ends the import, by which the test tells a success from a
    // refusal.
    auto import = [&](const QString& path) {
        QSignalSpy shown(screen->toast(), &ToastCenter::presentationIDChanged);
        screen->importImage(QUrl::fromLocalFile(path));
        EXPECT_TRUE(!shown.isEmpty() || shown.wait(5000)) << path.toStdString();
        return screen->toast()->tone();
    };

    // The name ends in .png, so it gives no hint of what the file is. Opening a FIFO for reading
    // waits for a writer, and here none will come.
    const QString fifo = files.filePath("pipe.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(import(fifo), ToastCenter::Tone::Problem) << "a FIFO would block the reader";
    EXPECT_EQ(import(files.filePath("missing.png")), ToastCenter::Tone::Problem);
    // Neither refusal may leave a card behind, not even an empty one.
    EXPECT_EQ(cardsIn(folder), 0);

    // A small image that can be read, as the counterpart: the same path through the import has to
    // succeed when the file is in order.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = files.filePath("red.png");
    ASSERT_TRUE(image.save(png));
    EXPECT_EQ(import(png), ToastCenter::Tone::Done) << screen->toast()->messageText().toStdString();
    EXPECT_EQ(cardsIn(folder), 1);
}

// Signing in takes the sign-in tip away at once, and signing out brings the signed-out
// state back, without waiting for the window to become active again.
TEST_F(HomeScreenTest, TheTipFollowsTheAccountAsItChanges)
{
    addFolder("Inbox", 0);
    std::optional<QString> user;
    HomeEnvironment::Services withAccount = services();
    // Captures the variable by reference, so assigning to user changes the answer. The screen
    // learns of it through accountChanged, which the test has to emit itself.
    withAccount.currentUserID = [&user] { return user; };
    environment = std::make_unique<HomeEnvironment>(std::move(withAccount));
    HomeScreen screen;
    screen.classBegin();
    screen.componentComplete();
    screen.setEnvironment(environment.get());
    // Called once, to bring up the first hint. It is not repeated after the account changes, since
    // the tip has to follow from the signal alone.
    screen.sceneActivated();
    ASSERT_TRUE(screen.hints());
    EXPECT_EQ(screen.hints()->plan(), DailyHints::Plan::signedOut);

    user = QStringLiteral("user-1");
    emit environment->accountChanged();
    EXPECT_EQ(screen.hints()->plan(), DailyHints::Plan::signedIn);
    EXPECT_NE(screen.hints()->hint(), DailyHint::signIn);

    user.reset();
    emit environment->accountChanged();
    EXPECT_EQ(screen.hints()->plan(), DailyHints::Plan::signedOut);
}

// The signed-in user reaches the sync button through the environment the window hands the
// screen: signing in takes "sign in" away, signing out brings it back.
TEST_F(HomeScreenTest, TheSyncButtonFollowsTheAccountAsItChanges)
{
    std::optional<QString> user;
    HomeEnvironment::Services withAccount = services();
    withAccount.currentUserID = [&user] { return user; };
    environment = std::make_unique<HomeEnvironment>(std::move(withAccount));
    HomeScreen screen;
    screen.classBegin();
    screen.componentComplete();
    screen.setEnvironment(environment.get());
    ASSERT_TRUE(screen.syncFlow());
    using State = ManualSyncFlow::ButtonState;
    // Signed out, the button offers the sign-in before a sync has been asked for.
    EXPECT_EQ(screen.syncFlow()->buttonState(), State::SignIn);

    QSignalSpy changes(screen.syncFlow(), &ManualSyncFlow::buttonStateChanged);
    user = QStringLiteral("user-1");
    emit environment->accountChanged();
    EXPECT_EQ(screen.syncFlow()->buttonState(), State::Idle);
    // One sign-in makes one change: the button goes straight from SignIn to Idle with no state
    // reported in between.
    EXPECT_EQ(changes.count(), 1);

    user.reset();
    emit environment->accountChanged();
    EXPECT_EQ(screen.syncFlow()->buttonState(), State::SignIn);
}

// Switching auto-sync on asks for a round; switching it off asks for nothing. A sign-out
// reset that ends leaves an empty library: signed out, the starter folders come back at
// once; signed in, the launch sync runs first.
TEST_F(HomeScreenTest, AutoSyncSwitchedOnAndTheEndOfAResetCatchUp)
{
    FakeSyncEngine engine;
    // Off before the screen sees the engine, so that switching it on below is a real change.
    engine.setAutoSync(false);
    std::optional<QString> user;
    HomeEnvironment::Services withEngine = services();
    withEngine.syncEngine = &engine;
    withEngine.currentUserID = [&user] { return user; };
    environment = std::make_unique<HomeEnvironment>(std::move(withEngine));
    HomeScreen screen;
    screen.classBegin();
    screen.componentComplete();
    screen.setEnvironment(environment.get());
    ASSERT_TRUE(screen.folders().isEmpty());

    engine.setAutoSync(true);
    // The fake notes the argument of each syncNow call, so this checks both that there was one
    // request and that it passed true.
    EXPECT_EQ(engine.syncNowArguments, QList<bool>{true});
    // Ends the round just asked for, so that the next request does not meet one still running.
    engine.endRounds();
    engine.setAutoSync(false);
    EXPECT_EQ(engine.syncNowArguments.size(), 1) << "switching it off asks for nothing";
    engine.setAutoSync(true);
    engine.endRounds();
    // Off from here, so that only the launch sync is counted, not the sync after seeding.
    engine.setAutoSync(false);
    engine.syncNowArguments.clear();

    // The end of the reset is what the screen reacts to, so it has to begin first: the flag must
    // go from true to false.
    engine.setResetting(true);
    engine.setResetting(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.folders().isEmpty(); }))
        << "the window shows the starter folders after a sign-out";
    EXPECT_TRUE(engine.syncNowArguments.isEmpty()) << "nobody to sync for";

    // The same reset with a user set: now the launch sync has to be asked for, where the
    // signed-out case asked for none.
    user = QStringLiteral("user-1");
    engine.setResetting(true);
    engine.setResetting(false);
    EXPECT_EQ(engine.syncNowArguments, QList<bool>{true}) << "the launch sync of the account";
    engine.endRounds();
}

// A card link while a manual sync waits for a sign-in calls that sync off, and the window's
// login sheet goes with it.
TEST_F(HomeScreenTest, ACardLinkClosesTheSignInASyncWaitsFor)
{
    auto inbox = addFolder("Inbox", 0);
    auto card = addCard(inbox, QStringLiteral("linked"));
    DeepLinkRouter links;
    HomeEnvironment::Services withLinks = services();
    withLinks.deepLinks = &links;
    environment = std::make_unique<HomeEnvironment>(std::move(withLinks));
    HomeScreen screen;
    screen.classBegin();
    screen.componentComplete();
    screen.setEnvironment(environment.get());
    // Called before the link is handled, as a view coming on screen would do.
    screen.appear();

    QSignalSpy withdrawn(environment.get(), &HomeEnvironment::signInWithdrawn);
    // No account is set in these services, so the sync cannot start and the sign-in sheet comes up
    // in its place.
    screen.startManualSync();
    ASSERT_TRUE(screen.signInSheetShown());
    EXPECT_EQ(withdrawn.count(), 0);
    // The link names a stored card by its id without braces. A router that refused it would make
    // the rest of the test meaningless, hence the ASSERT.
    ASSERT_TRUE(links.handle(QStringLiteral("pinora://copy?id=") +
                             card->id().toString(QUuid::WithoutBraces)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.signInSheetShown(); }));
    EXPECT_EQ(withdrawn.count(), 1) << "the window is told to close its login sheet";
    // The sync is called off, not put aside: a later login must not start it again.
    EXPECT_FALSE(screen.syncFlow()->resumesManualSyncAfterLogin());
}
