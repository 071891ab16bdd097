/*
 * Joins the main window's models to its view: it builds them once, routes user actions into them
 * and turns their changes into signals. build() waits for both componentComplete() and
 * setEnvironment(); appear() then starts the launch work. Pastes and drops run through the paste
 * flow and report to the view model, while folder changes end in followScope(), which moves the
 * grid. The folder snapshot m_folders feeds the menu and the scope, and the sheet flags and flow
 * states together decide whether a drop is accepted. Asynchronous steps carry QPointers and test
 * them after a wait before touching the screen.
 */
#include "HomeScreen.h"

#include "AppActions.h"
#include "AppGroup.h"
#include "BackgroundWork.h"
#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "CardCopyOut.h"
#include "CardEditorSheet.h"
#include "CardSearch.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "ClipboardCapture.h"
#include "ContentDrop.h"
#include "DailyHintModel.h"
#include "DeepLinkRouter.h"
#include "DefaultsSuite.h"
#include "FeatureAdoption.h"
#include "Folder.h"
#include "FolderDisplay.h"
#include "FolderSelectionModel.h"
#include "HomeEnvironment.h"
#include "HomeSearch.h"
#include "HomeViewModel.h"
#include "ImageUtils.h"
#include "L10n.h"
#include "LibraryChanges.h"
#include "Log.h"
#include "ManageFolders.h"
#include "ManualSyncFlow.h"
#include "ModelContext.h"
#include "NoSyncEngine.h"
#include "PasteFlow.h"
#include "Pasteboard.h"
#include "SaveNotifications.h"
#include "ScreenReader.h"
#include "SearchResultsModel.h"
#include "SelectionActions.h"
#include "ShareExports.h"
#include "SharedFile.h"
#include "SmartFolderVisibility.h"
#include "SyncRequestGate.h"
#include "SyncStatus.h"
#include "ToastCenter.h"

#include <utility>

namespace pinora {

namespace {

using Folders = QList<std::shared_ptr<Folder>>;

// The strings are copies, so a list taken earlier keeps the old names when a Folder object is
// renamed; reloadFolders() relies on that.
QStringList folderNames(const Folders& folders)
{
    QStringList names;
    names.reserve(folders.size());
    for (const auto& folder : folders)
        names.append(folder->name());
    return names;
}

// A smart folder wins over hasFolder; with neither, a plain folder symbol stands in for a window
// that has no scope.
QString scopeIconName(const std::optional<SmartFolder>& smart, bool hasFolder)
{
    if (smart)
        return FolderDisplay::smartFolderIconName(*smart);
    return hasFolder ? FolderDisplay::folderIconName() : QStringLiteral("folder");
}

ToastCenter::Tone problem()
{
    return ToastCenter::Tone::Problem;
}

// The card a pending link names, when the link is fresh enough to serve.
std::function<std::optional<QUuid>()> takeDeepLink(DeepLinkRouter* router)
{
    // Without a router the result is an empty std::function, which has to be tested before it is
    // called.
    if (!router)
        return {};
    // The closure can outlive the router, hence the test on each call. takePending() clears the
    // request, so asking twice for one link gives nothing the second time.
    return [router = QPointer<DeepLinkRouter>(router)]() -> std::optional<QUuid> {
        if (!router)
            return std::nullopt;
        const auto request = router->takePending();
        return request ? std::optional<QUuid>(request->copyCardID) : std::nullopt;
    };
}

// Where a paste in the window puts its cards; nothing once the window's model is gone.
QCoro::Task<Result<std::shared_ptr<Folder>>> destinationOf(QPointer<HomeViewModel> home)
{
    if (!home)
        co_return std::shared_ptr<Folder>();
    auto finding = home->destinationFolder();
    std::shared_ptr<Folder> folder = co_await finding;
    co_return folder;
}

} // namespace

// A drop is accepted only when none of these six conditions holds. Whatever changes one of them
// has to lead to noteDropEnabled(), or the view keeps a stale answer.
bool HomeScreen::isDropEnabled(const DropConditions& c)
{
    return !c.selectionActive && !c.pasteBusy && !c.promptPending && !c.signInSheetShown &&
           !c.editorShown && !c.manageFoldersShown;
}

HomeScreen::HomeScreen(QObject* parent) : QObject(parent), m_toast(std::make_unique<ToastCenter>())
{
}

// An open folder manager is released rather than destroyed: from then on its own deleteWhenSaved()
// decides when it goes. Coroutines still waiting find m_home null or their QPointer to this screen
// cleared, and leave the screen alone.
HomeScreen::~HomeScreen()
{
    // The flows and the view model hold the selection, the engine and each other through
    // closures; they go first.
    if (m_folderManager)
        m_folderManager.release()->deleteWhenSaved();
    m_syncFlow.reset();
    m_selectionActions.reset();
    m_pasteFlow.reset();
    m_home.reset();
}

// QML calls this once the initial properties are set. The environment may come before or after it,
// since both paths end in build().
void HomeScreen::componentComplete()
{
    m_completed = true;
    build();
}

void HomeScreen::setEnvironment(HomeEnvironment* environment)
{
    // The models are built once; a later environment would split the window's state.
    if (m_environment || !environment)
        return;
    m_environment = environment;
    build();
}

void HomeScreen::build()
{
    // The later of the two preconditions gets past this test, and m_home then marks the build as
    // done, so further calls return here.
    if (!m_completed || !m_environment || m_home)
        return;
    const HomeEnvironment::Services& env = m_environment->services();

    m_copyFeedback = std::make_unique<CardCopyFeedback>(env.pasteboard, env.images,
                                                        ImageTextRecognition::defaultRecognizer());
    // What the card's overlay shows ("Copied", "Text copied"), said to screen readers too.
    connect(m_copyFeedback.get(), &CardCopyFeedback::announced, this,
            [](const QString& text) { ScreenReader::announce(text); });
    // One suite serves the stored scope, the hidden smart folders and the hints;
    // hiddenSmartFoldersChanged() picks it by the same rule and has to keep doing so.
    DefaultsSuite& group = env.appGroupDefaults ? *env.appGroupDefaults : AppGroup::defaults();
    m_folderSelection =
        FolderSelectionModel::initMainWindow(&group, SmartFolderVisibility::storedRaw(group));
    // The toast center, copy feedback and folder selection are dereferenced here, so they are made
    // first. A sync engine, when there is one, takes precedence over env.sync.
    m_home = std::make_unique<HomeViewModel>(HomeViewModel::Dependencies{
        env.context,
        env.images,
        *m_toast,
        *m_copyFeedback,
        *m_folderSelection,
        env.actions,
        env.syncEngine ? HomeViewModel::Sync::over(*env.syncEngine) : env.sync,
        env.currentUserID,
        takeDeepLink(env.deepLinks),
        env.recordFailure,
        env.reloadWidgets,
    });

    QPointer<HomeScreen> self(this);
    // These two are guarded because the closures below can be called after a wait, when the
    // selection or the view model is gone. The pasteboard and the context are captured as plain
    // pointers: they belong to the program, not to this screen.
    QPointer<FolderSelectionModel> selection(m_folderSelection.get());
    QPointer<HomeViewModel> home(m_home.get());
    Pasteboard* pasteboard = &env.pasteboard;
    ModelContext* context = &env.context;
    auto read = [pasteboard](CancellationToken cancel) {
        return ClipboardCapture::readPasteboard(*pasteboard, cancel);
    };
    // Twins are looked for in the folder shown, in the whole library while a smart folder
    // is shown.
    auto duplicateScope = [selection, context] {
        if (!selection)
            return ClipboardCapture::DuplicateScope::everywhere();
        // The folders are read afresh at each call, so the scope fits the window at the time of
        // the paste and not at the time of this build.
        const std::optional<QUuid> id = selection->currentFolderID(Folder::live(*context));
        return id ? ClipboardCapture::DuplicateScope::folder(*id)
                  : ClipboardCapture::DuplicateScope::everywhere();
    };
    auto destination = [home] { return destinationOf(home); };
    auto scheduleSync = [home] {
        if (home)
            home->syncIfEnabled();
    };
    m_pasteFlow = std::make_unique<PasteFlow>(env.context, env.images, read, duplicateScope,
                                              destination, scheduleSync);
    // Both a running paste and a waiting prompt block drops, so a change of either has to refresh
    // the cached answer.
    connect(m_pasteFlow.get(), &PasteFlow::busyChanged, this, &HomeScreen::noteDropEnabled);
    connect(m_pasteFlow.get(), &PasteFlow::promptChanged, this, &HomeScreen::noteDropEnabled);

    m_selection = std::make_unique<CardSelection>(m_toast.get());
    connect(m_selection.get(), &CardSelection::isActiveChanged, this, &HomeScreen::noteDropEnabled);
    CardsEnvironment::Services cards;
    cards.context = &env.context;
    cards.toast = m_toast.get();
    cards.copyFeedback = m_copyFeedback.get();
    cards.selection = m_selection.get();
    cards.assets = &env.images;
    cards.pasteboard = &env.pasteboard;
    // The milliseconds passed in are not used: a card's request goes straight to the view model's
    // syncIfEnabled().
    cards.requestSync = [home](std::chrono::milliseconds) {
        if (home)
            home->syncIfEnabled();
    };
    cards.shareRoot = ShareExports::root();
    cards.shortcuts = env.shortcuts;
    m_cardsEnvironment = std::make_unique<CardsEnvironment>(cards);
    // The cards environment received the store by pointer above, so it has to be told when that
    // store comes or goes. It is also the receiver of the connection, which therefore ends with it
    // and keeps the captured pointer valid.
    connect(m_environment, &HomeEnvironment::shortcutsChanged, m_cardsEnvironment.get(),
            [cardsEnvironment = m_cardsEnvironment.get(), environment = m_environment] {
                cardsEnvironment->setShortcuts(environment->services().shortcuts);
            });

    // Has to run before SelectionActions is made, since that takes the sync out of the m_syncFlow
    // built here.
    buildSync(*m_environment);
    m_selectionActions = std::make_unique<SelectionActions>(SelectionActions::Services{
        env.context,
        env.images,
        *m_toast,
        *m_selection,
        [pasteboard] { return ClipboardService::changeCount(*pasteboard); },
        [pasteboard](const QList<PasteboardWriter::Item>& items) {
            return ClipboardService::writeItems(items, *pasteboard);
        },
        &m_syncFlow->sync(),
    });
    // The main window never offers the paste-permission tip.
    DailyHintModel::Sources hintSources;
    hintSources.shared = &group;
    m_hints = std::make_unique<DailyHintModel>(PastePermissionTip(), hintSources);

    // selectionChanged() uses the environment and the folder selection without testing them; both
    // are set before this connection exists.
    connect(m_folderSelection.get(), &FolderSelectionModel::selectionIDChanged, this,
            &HomeScreen::selectionChanged);
    // Only saves that may have changed a folder read the folders again: a sync pull or a
    // capture saving cards costs the GUI thread no read of them.
    connect(&SaveNotifications::instance(), &SaveNotifications::didSave, this,
            [this](ModelContext*, const SavedChanges& changes) {
                // A save that cannot say what it changed is treated as one that touched a folder,
                // at the price of a read that may prove needless.
                if (changes.isUnknown() || changes.touches<Folder>())
                    reloadFolders();
            });
    connect(&LibraryChanges::instance(), &LibraryChanges::changed, this,
            &HomeScreen::reloadFolders);
    // The signal carries the key, and only the hidden-smart-folders one matters here. The scope
    // keys that select() writes to this same suite are passed over.
    connect(&group, &DefaultsSuite::valueChanged, this, [this](const QString& key) {
        if (key == SmartFolderVisibility::storageKey)
            hiddenSmartFoldersChanged();
    });
    // Only later actions arrive through this connection; one that is already waiting is picked up
    // by appear().
    if (env.actions)
        connect(env.actions, &AppActions::tokenChanged, this, &HomeScreen::handlePendingAction);
    if (env.deepLinks)
        connect(env.deepLinks, &DeepLinkRouter::tokenChanged, this, [this] {
            if (m_home)
                m_home->consumeDeepLink(m_folders);
        });

    // The first snapshot, against which reloadFolders() compares later. It has to be in place
    // before followScope(), which resolves the scope from m_folders.
    m_folders = Folder::live(env.context);
    m_folderNames = folderNames(m_folders);
    followScope();
    refreshHints();
    // The sign-in tip comes and goes with the account.
    connect(m_environment, &HomeEnvironment::accountChanged, this, &HomeScreen::refreshHints);
    // Emitted last, so that a view reacting to it finds the models, the folders and the scope
    // ready.
    emit environmentChanged();
    emit folderMenuChanged();
}

void HomeScreen::appear()
{
    if (!m_home)
        return;
    // The view model reaches back to the screen through three hooks. They are set first, so that
    // they are in place when a waiting action or the launch work enters the view model.
    QPointer<HomeScreen> self(this);
    m_home->dismissOverlays = [self] {
        if (self)
            self->dismissOverlays();
    };
    m_home->endSearch = [self] {
        if (self)
            self->endSearch();
    };
    m_home->cancelSyncFlow = [self] {
        if (self && self->m_syncFlow)
            self->m_syncFlow->cancel();
    };
    connect(m_home.get(), &HomeViewModel::launchFinished, this, &HomeScreen::refreshHints);
    // An action chosen before the window was ready is served here, ahead of the launch work.
    handlePendingAction();
    m_home->bootstrap(m_folders);
}

void HomeScreen::sceneActivated()
{
    if (!m_home)
        return;
    m_home->sceneActivated();
    refreshHints();
}

// The tip is picked again for today's signals and the account state as it is now.
void HomeScreen::refreshHints()
{
    if (!m_hints || !m_environment)
        return;
    const auto& currentUserID = m_environment->services().currentUserID;
    // A missing currentUserID function counts as signed out, just like one that answers nothing.
    const bool signedIn = currentUserID && currentUserID().has_value();
    m_hints->updateAccountState(signedIn ? DailyHints::Plan::signedIn
                                         : DailyHints::Plan::signedOut);
    m_hints->refreshSignals(m_folders, m_environment->services().context);
}

void HomeScreen::buildSync(const HomeEnvironment& environment)
{
    const HomeEnvironment::Services& env = environment.services();
    SyncEngineState* engine = env.syncEngine;
    if (!engine) {
        m_ownEngine = std::make_unique<NoSyncEngine>();
        engine = m_ownEngine.get();
    }
    std::function<std::optional<QString>()> currentUserID = env.currentUserID;
    if (!currentUserID)
        currentUserID = [] { return std::optional<QString>(); };
    m_syncStatus = std::make_unique<SyncStatus>(*engine, env.maintenance, currentUserID);
    m_syncRequests = std::make_unique<SyncRequestGate>();
    ToastCenter* toast = m_toast.get();
    // The toast center is the receiver, so the connection ends with it and the lambda's plain
    // pointer is valid whenever the lambda runs.
    connect(engine, &SyncEngineState::cardsKept, toast,
            [toast](qint64 count, const QString& folderName) {
                toast->show(l10n::tr("toast.keptFromDeletedFolder %lld %@", count, folderName));
            });
    // The flow is built from the engine, the status and the request gate, so these come first; the
    // destructor resets the flow before any of them goes.
    m_syncFlow = std::make_unique<ManualSyncFlow>(ManualSyncFlow::Services{
        *engine,
        *m_syncStatus,
        *m_syncRequests,
        env.maintenance,
        currentUserID,
        [toast](const QString& text) { toast->show(text, problem()); },
        {},
        {},
    });
    // The login sheet coming up emits the request here and through the environment, and any other
    // sheet value withdraws it. The drop state is refreshed in both cases, because the sign-in
    // sheet blocks drops.
    connect(m_syncFlow.get(), &ManualSyncFlow::sheetChanged, this, [this] {
        emit signInSheetShownChanged();
        noteDropEnabled();
        if (!signInSheetShown()) {
            if (m_environment)
                m_environment->withdrawSignIn();
            return;
        }
        qCInfo(log::app(), "sign-in requested");
        emit signInRequested();
        if (m_environment)
            m_environment->requestSignIn();
    });
    // The window's sign-in sheet closed, signed in or not.
    connect(m_environment, &HomeEnvironment::signInClosed, this, &HomeScreen::signInSheetClosed);
    // Auto-sync switched on catches up with what changed while it was off.
    connect(engine, &SyncEngineState::isAutoSyncEnabledChanged, this, [this, engine] {
        if (engine->isAutoSyncEnabled() && m_home)
            m_home->syncIfEnabled();
    });
    // A sign-out reset emptied the library: the next account's folders come with a launch
    // sync, and without one the starter folders stand in, as at a first start.
    connect(engine, &SyncEngineState::isResettingChanged, this, [this, engine] {
        // The signal marks both ends of a reset; only the end, when isResetting() is false again,
        // starts refilling the library.
        if (!engine->isResetting() && m_home)
            afterReset(m_home.get());
    });
    // Who is signed in is an input of the status, and through it of the flow's button: it
    // stops asking for a sign-in as soon as somebody is, and a sign-out shows at once.
    connect(m_environment, &HomeEnvironment::accountChanged, m_syncStatus.get(),
            &SyncStatus::accountChanged);
}

QCoro::Task<void> HomeScreen::afterReset(QPointer<HomeViewModel> home)
{
    // The caller has tested home, and the coroutine gets this far before its first wait. With an
    // account the launch sync is awaited, so that its folders can arrive before
    // ensureStarterFolders() looks; signed out, the seeding starts at once. The view model can go
    // during the wait, hence the second test.
    if (home->currentUserID()) {
        auto syncing = home->launchSync();
        co_await syncing;
        if (!home)
            co_return;
    }
    auto seeding = home->ensureStarterFolders();
    co_await seeding;
}

// Derived from the flow and not kept as a flag of its own, so the two cannot drift apart. Before
// the build there is no flow, and the answer is false.
bool HomeScreen::signInSheetShown() const
{
    return m_syncFlow && m_syncFlow->sheet() == ManualSyncFlow::Sheet::Login;
}

void HomeScreen::startManualSync()
{
    if (m_syncFlow)
        m_syncFlow->startManualSync();
}

void HomeScreen::signInSheetClosed()
{
    if (m_syncFlow)
        m_syncFlow->sheetClosed();
}

void HomeScreen::openHintDestination()
{
    if (!m_hints)
        return;
    const std::optional<DailyHints::Destination> destination = m_hints->destination();
    if (!destination)
        return;
    using Kind = DailyHints::Destination::Kind;
    // Tips reuse the screen's own entry points, so a paste started from a tip is recorded and
    // stops at the busy test in perform() like any other. Guides, auto-paste and shortcuts belong
    // to the settings, which are asked for by page name.
    switch (destination->kind) {
    case Kind::guide:
        emit settingsRequested(QStringLiteral("guides"));
        break;
    case Kind::syncAccess:
        startManualSync();
        break;
    case Kind::pasteClipboard:
        paste();
        break;
    case Kind::newImage:
        newImageCard();
        break;
    case Kind::scan:
        perform(HomeAddAction::of(HomeAddAction::Kind::newScan));
        break;
    case Kind::manageFolders:
        setShowManageFolders(true);
        break;
    case Kind::search:
        setSearchPresented(true);
        break;
    case Kind::autoPasteSettings:
        emit settingsRequested(QStringLiteral("menuBar"));
        break;
    case Kind::shortcuts:
        emit settingsRequested(QStringLiteral("shortcuts"));
        break;
    }
}

void HomeScreen::moveSelection(const QString& folderID)
{
    if (m_selectionActions)
        m_selectionActions->moveToFolder(folderID);
}

void HomeScreen::sceneWentToBackground()
{
    if (m_home)
        m_home->sceneWentToBackground();
}

void HomeScreen::reloadFolders()
{
    if (!m_environment)
        return;
    // This reads the store again; the lists built below are what tells a real change from a save
    // that left the folders as they were.
    const Folders folders = Folder::live(m_environment->services().context);
    auto ids = [](const Folders& list) {
        QList<QUuid> out;
        for (const auto& folder : list)
            out.append(folder->id());
        return out;
    };
    // The context hands out one object per folder, so a rename has already reached the
    // folders kept here: only the names seen last can tell that one changed.
    const QStringList names = folderNames(folders);
    // The ids are compared in order, so moving from [A, B] to [B, A] counts as a change just as an
    // added or deleted folder does.
    const bool idsChanged = ids(folders) != ids(m_folders);
    const bool namesChanged = names != m_folderNames;
    // The snapshot is replaced even when nothing differs; only the follow-up work is skipped.
    m_folders = folders;
    m_folderNames = names;
    if (!idsChanged && !namesChanged)
        return;
    // A rename cannot make a scope unusable, so only changed ids need this. When the repair picks
    // another scope, selectionChanged() runs inside this call, which is why m_folders has to be
    // replaced beforehand.
    if (idsChanged)
        m_folderSelection->repairSelection(m_folders);
    if (AppActions* actions = m_environment->services().actions)
        m_folderSelection->publishSwitchTargets(m_folders, *actions);
    followScope();
    emit folderMenuChanged();
}

void HomeScreen::selectionChanged()
{
    // Runs inside select(), when the model already holds the new id, so the published scope and
    // the grid both resolve from it.
    if (AppActions* actions = m_environment->services().actions)
        m_folderSelection->publishSwitchTargets(m_folders, *actions);
    if (m_environment->services().reloadWidgets)
        m_environment->services().reloadWidgets();
    followScope();
    emit folderMenuChanged();
}

void HomeScreen::hiddenSmartFoldersChanged()
{
    const HomeEnvironment::Services& env = m_environment->services();
    // The new text goes in before the repair, because the repair judges smart folders by it.
    // Hiding the smart folder now shown, for instance, makes the selection unusable and moves the
    // window to the default scope.
    m_folderSelection->setHiddenSmartRaw(SmartFolderVisibility::storedRaw(
        env.appGroupDefaults ? *env.appGroupDefaults : AppGroup::defaults()));
    m_folderSelection->repairSelection(Folder::live(m_environment->services().context));
    if (AppActions* actions = m_environment->services().actions)
        m_folderSelection->publishSwitchTargets(m_folders, *actions);
    if (m_environment->services().reloadWidgets)
        m_environment->services().reloadWidgets();
    followScope();
    emit folderMenuChanged();
}

// Points the grid at the scope shown now; the grid is replaced only when the scope moved.
void HomeScreen::followScope()
{
    // The comparison lets callers come here after any possible change: when a repair in
    // reloadFolders() has already moved the grid through selectionChanged(), the second call finds
    // the same scope and returns.
    const std::optional<CardScope> scope = currentScope();
    if (scope == m_shownScope)
        return;
    m_shownScope = scope;
    // Forgotten before the signal, so that a grid setting itself up for the new scope does not
    // meet what was kept for the old one.
    m_scrollMemory->forget();
    // After the grid was told, so that a grid still reading the new scope holds the line back.
    emit scopeChanged();
    logScope();
}

// Which folder is shown and how many cards it holds, never its name.
void HomeScreen::logScope()
{
    if (!m_shownScope) {
        sayShown("home shows no folder");
        return;
    }
    if (m_shownScope->kind() == CardScope::Kind::smart) {
        sayShown("home shows the " + rawValue(m_shownScope->smartFolder()).toUtf8() +
                 " smart folder");
        return;
    }
    // The index counts from 0 and is logged plus one: the second of 5 folders has position 1 and
    // reads "folder 2 of 5".
    qsizetype position = 0;
    while (position < m_folders.size() && m_folders[position]->id() != m_shownScope->folderID())
        ++position;
    // The count can arrive after a wait, so the position and the total are captured now and
    // describe the moment the scope changed.
    const auto logCount = [self = QPointer<HomeScreen>(this), position,
                           folders = qint64(m_folders.size())](qint64 cards) {
        if (self)
            self->sayShown(QStringLiteral("home shows folder %1 of %2, %3 cards")
                               .arg(position + 1)
                               .arg(folders)
                               .arg(cards)
                               .toUtf8());
    };
    // A failed count gives -1, which the log line keeps apart from the 0 of an empty folder. The
    // context is a parameter because the same closure runs on the window's context or on a
    // background reader.
    const auto count = [folderID = m_shownScope->folderID()](ModelContext& context) -> qint64 {
        FetchDescriptor<ClipCard> inFolder;
        inFolder.predicate = CardKey::folderID == folderID && CardKey::deletedAt.isNull();
        const auto counted = context.fetchCount(inFolder);
        return counted ? counted.value() : -1;
    };
    ModelContext& context = m_environment->services().context;
    const ModelConfiguration configuration = context.configuration();
    // A store in memory is seen only through its own context; one on disk is counted where
    // the window does not wait for it.
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty()) {
        logCount(count(context));
        return;
    }
    // The lambda captures nothing on purpose: captures live in the lambda object, which is gone
    // after the first wait, while parameters are moved into the coroutine's own frame. The other
    // coroutines started in place in this class follow the same rule.
    [](ModelConfiguration configuration, auto count, auto logCount) -> QCoro::Task<void> {
        auto counting = ClipboardCapture::inBackground([configuration, count]() -> qint64 {
            // The pool thread gets a reading context of its own from the configuration; the
            // window's context is not touched there. Failing to open one also ends as -1.
            auto reader = ClipStore::threadReadingContext(configuration);
            return reader ? count(**reader) : -1;
        });
        const qint64 cards = co_await counting;
        logCount(cards);
    }(configuration, count, logCount);
}

// What the home shows is said once the grid has its cards: a line said while the grid still
// reads them would announce cards that are not there yet.
void HomeScreen::sayShown(const QByteArray& line)
{
    // Held lines are appended, not replaced, so several moves during one load are all logged
    // afterwards in their order.
    if (m_gridLoading) {
        m_heldShownLines.append(line);
        return;
    }
    qCInfo(log::app(), "%s", line.constData());
}

void HomeScreen::noteGridLoading(bool loading)
{
    m_gridLoading = loading;
    if (loading)
        return;
    // The list is taken out before it is written, which leaves the member empty for the next load.
    const QList<QByteArray> held = std::exchange(m_heldShownLines, {});
    for (const QByteArray& line : held)
        qCInfo(log::app(), "%s", line.constData());
}

// Both queries resolve the id first, so the result follows the fallbacks and not just the last
// choice. Nothing is left only when there is neither a visible smart folder nor a folder.
std::optional<CardScope> HomeScreen::currentScope() const
{
    if (!m_folderSelection)
        return std::nullopt;
    if (const auto smart = m_folderSelection->currentSmartFolder(m_folders))
        return CardScope::smart(*smart);
    if (const auto folder = m_folderSelection->currentFolder(m_folders))
        return CardScope::folder(folder->id());
    return std::nullopt;
}

// The map has a single key, "smart" or "folder", which tells the grid what kind of value it gets;
// an invalid QVariant stands for no scope.
QVariant HomeScreen::gridScope() const
{
    const std::optional<CardScope> scope = currentScope();
    if (!scope)
        return {};
    if (scope->kind() == CardScope::Kind::smart)
        return QVariantMap{{QStringLiteral("smart"), rawValue(scope->smartFolder())}};
    return QVariantMap{
        {QStringLiteral("folder"), scope->folderID().toString(QUuid::WithoutBraces)}};
}

// The same identity as in gridScope(), flattened to one string; empty without a scope.
QString HomeScreen::scopeKey() const
{
    const std::optional<CardScope> scope = currentScope();
    if (!scope)
        return {};
    return scope->kind() == CardScope::Kind::smart
               ? rawValue(scope->smartFolder())
               : scope->folderID().toString(QUuid::WithoutBraces);
}

std::optional<QString> HomeScreen::currentFolderNameValue() const
{
    if (!m_folderSelection)
        return std::nullopt;
    if (const auto smart = m_folderSelection->currentSmartFolder(m_folders))
        return FolderDisplay::smartFolderName(*smart);
    if (const auto folder = m_folderSelection->currentFolder(m_folders))
        return folder->name();
    return std::nullopt;
}

QString HomeScreen::currentFolderIconName() const
{
    if (!m_folderSelection)
        return scopeIconName(std::nullopt, false);
    return scopeIconName(m_folderSelection->currentSmartFolder(m_folders),
                         m_folderSelection->currentFolder(m_folders) != nullptr);
}

QString HomeScreen::folderMenuAccessibleName() const
{
    // The placeholder in the key takes the scope's name, or the "folders.none" text when there is
    // no scope, so the label is complete in both cases.
    const std::optional<QString> name = currentFolderNameValue();
    return l10n::tr(QStringLiteral("a11y.folderMenu %@"),
                    name ? *name : l10n::text(QStringLiteral("folders.none")));
}

QList<HomeScreen::MenuEntry> HomeScreen::folderMenuEntries() const
{
    QList<MenuEntry> entries;
    if (!m_folderSelection)
        return entries;
    // The resolved id is used instead of the raw selection, so the check mark sits on the scope
    // really shown, also after a fallback.
    const std::optional<QUuid> current = m_folderSelection->resolvedSelectionID(m_folders);
    const QList<SmartFolder> smart = m_folderSelection->visibleSmartFolders();
    for (qsizetype i = 0; i < smart.size(); ++i) {
        const QUuid id = smartFolderId(smart[i]);
        // The object name carries the position among the visible rows, so hiding a smart folder
        // renumbers those after it: the second visible one is "home.folderMenu.smart.1".
        entries.append({MenuEntry::Kind::smartFolder, id, FolderDisplay::smartFolderName(smart[i]),
                        scopeIconName(smart[i], false), current == id,
                        QStringLiteral("home.folderMenu.smart.%1").arg(i)});
    }
    // A default-made entry is the divider. This one appears only between two groups that both have
    // rows; the one above the manage row is added in any case.
    if (!smart.isEmpty() && !m_folders.isEmpty())
        entries.append(MenuEntry{});
    for (qsizetype i = 0; i < m_folders.size(); ++i) {
        const QUuid id = m_folders[i]->id();
        entries.append({MenuEntry::Kind::folder, id, m_folders[i]->name(),
                        FolderDisplay::folderIconName(), current == id,
                        QStringLiteral("home.folderMenu.folder.%1").arg(i)});
    }
    entries.append(MenuEntry{});
    entries.append({MenuEntry::Kind::manage,
                    {},
                    l10n::text(QStringLiteral("folders.manage")),
                    QStringLiteral("folder.badge.gearshape"),
                    false,
                    QStringLiteral("home.folderMenu.manage")});
    return entries;
}

QVariantList HomeScreen::moveTargets() const
{
    // Built from m_folders alone, so smart folders are not offered as targets for a move.
    QVariantList targets;
    for (qsizetype i = 0; i < m_folders.size(); ++i)
        targets.append(QVariantMap{
            {QStringLiteral("id"), m_folders[i]->id().toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), m_folders[i]->name()},
            {QStringLiteral("iconName"), FolderDisplay::folderIconName()},
            {QStringLiteral("objectName"), QStringLiteral("selection.move.folder.%1").arg(i)},
        });
    return targets;
}

QVariantList HomeScreen::folderMenu() const
{
    // Indexed by the enum's integer value: the strings have to keep the declaration order of
    // MenuEntry::Kind, and a new kind needs its string here or the index runs past the end.
    static const char* kinds[] = {"smartFolder", "folder", "divider", "manage"};
    QVariantList rows;
    for (const MenuEntry& entry : folderMenuEntries())
        rows.append(QVariantMap{
            {QStringLiteral("kind"), QString::fromLatin1(kinds[int(entry.kind)])},
            {QStringLiteral("id"), entry.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("name"), entry.name},
            {QStringLiteral("iconName"), entry.iconName},
            {QStringLiteral("isCurrent"), entry.isCurrent},
            {QStringLiteral("objectName"), entry.objectName},
        });
    return rows;
}

void HomeScreen::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    // Has to be read before the text is replaced. The query is tested and not the raw text, since
    // text can be present while its query is empty.
    const bool wasBlank = HomeSearch::query(m_searchText).isEmpty();
    m_searchText = text;
    // The search is made before searchChanged() goes out, so a view reacting to the new text can
    // already find it.
    if (!text.isEmpty())
        startSearching();
    // Counts once per search begun: the step from an empty query to a filled one is recorded,
    // typing on is not.
    if (wasBlank && !HomeSearch::query(text).isEmpty())
        FeatureAdoption::record(FeatureAdoption::Milestone::search);
    emit searchChanged();
}

void HomeScreen::setSearchPresented(bool presented)
{
    if (m_isSearchPresented == presented)
        return;
    m_isSearchPresented = presented;
    qCInfo(log::app(), presented ? "search opened" : "search closed");
    emit searchChanged();
    if (presented)
        emit searchFocusRequested();
}

bool HomeScreen::showsSearchField() const
{
    return HomeSearch::showsField(m_isSearchPresented, m_searchText);
}

QString HomeScreen::searchQuery() const
{
    return HomeSearch::query(m_searchText);
}

bool HomeScreen::handleSearchKey(int key, int modifiers, bool sheetShown)
{
    if (!HomeSearch::opensOnKey(key, Qt::KeyboardModifiers(modifiers), sheetShown))
        return false;
    setSearchPresented(true);
    // Already open: the field takes the focus again all the same.
    emit searchFocusRequested();
    return true;
}

void HomeScreen::searchEditingEnded(const QString& fieldText)
{
    if (HomeSearch::closesWhenEditingEnds(fieldText))
        setSearchPresented(false);
}

// The search reads through a connection and a thread of its own: made on first use.
void HomeScreen::startSearching()
{
    if (!m_environment || m_search)
        return;
    // Opened from the store's configuration and kept once made: endSearch() clears the text and
    // leaves this object for the next search.
    m_search = std::make_unique<CardSearch>(m_environment->services().context.configuration());
    emit cardSearchChanged();
}

// How many cards the search found, never what was searched for.
void HomeScreen::noteSearchResults(QObject* results) const
{
    // The cast gives null for a null pointer and for an object of another type, so both are passed
    // over.
    const auto* model = qobject_cast<SearchResultsModel*>(results);
    if (!model)
        return;
    qint64 found = 0;
    // Sums the groups, so groups of 3 and 2 cards are logged as 5.
    for (const SearchGroup& group : model->groups())
        found += group.cardIDs.size();
    qCInfo(log::app(), "search shows %lld cards", found);
}

QObject* HomeScreen::cardSearchObject() const
{
    return m_search.get();
}

void HomeScreen::endSearch()
{
    // Both have to go, because showsSearchField() is decided from the text and the presented flag
    // together.
    setSearchText(QString());
    setSearchPresented(false);
}

void HomeScreen::dismissOverlays()
{
    // The folder manager closes by its usual path, which commits the rows being edited, and the
    // paste flow is cancelled. The editor and the image picker are left as they are.
    setShowManageFolders(false);
    if (m_pasteFlow)
        m_pasteFlow->cancel();
}

bool HomeScreen::stepFolder(int offset)
{
    if (!m_folderSelection)
        return false;
    const std::optional<QUuid> target = m_folderSelection->neighbourTargetID(offset, m_folders);
    if (!target)
        return false;
    // The direction is announced before the selection moves, so a view that slides the grid
    // already knows which way to go when the scope changes.
    if (m_switchDirection != offset) {
        m_switchDirection = offset;
        emit switchDirectionChanged();
    }
    m_folderSelection->select(*target);
    emit folderStepped();
    return true;
}

void HomeScreen::selectFolderSlot(int slot)
{
    if (!m_folderSelection)
        return;
    if (const std::optional<QUuid> target = m_folderSelection->slotTargetID(slot, m_folders))
        m_folderSelection->select(*target);
}

void HomeScreen::noteFolderMenuOpened() const
{
    qCInfo(log::app(), "folder menu opened");
}

void HomeScreen::selectScope(const QString& id)
{
    // QUuid turns malformed text into the null id, which is refused here. A well-formed id that
    // belongs to no folder is still selected, and the queries then resolve around it.
    const QUuid uuid(id);
    if (m_folderSelection && !uuid.isNull())
        m_folderSelection->select(uuid);
}

void HomeScreen::switchFolder(const AppAction& action)
{
    switch (action.kind) {
    case AppAction::Kind::selectFolder:
        selectFolderSlot(action.slot);
        break;
    case AppAction::Kind::showFolder:
        // The search ends first, so that the folder asked for is shown and not the search results;
        // the other folder actions leave the search alone. m_home has been tested by
        // handlePendingAction().
        endSearch();
        m_home->selectFolder(action.folderID);
        break;
    case AppAction::Kind::nextFolder:
        stepFolder(1);
        break;
    case AppAction::Kind::previousFolder:
        stepFolder(-1);
        break;
    default:
        break;
    }
}

void HomeScreen::handlePendingAction()
{
    if (!m_environment || !m_home || !m_environment->services().actions)
        return;
    // Taken only once the models exist: an earlier call returns above and leaves the action
    // waiting for appear().
    const std::optional<AppAction> action = m_environment->services().actions->takePending();
    if (!action)
        return;
    switch (action->kind) {
    case AppAction::Kind::selectFolder:
    case AppAction::Kind::showFolder:
    case AppAction::Kind::nextFolder:
    case AppAction::Kind::previousFolder:
        switchFolder(*action);
        break;
    case AppAction::Kind::newTextCard:
        newTextCard();
        break;
    case AppAction::Kind::newImageCard:
        newImageCard();
        break;
    case AppAction::Kind::pasteClipboard:
        paste();
        break;
    case AppAction::Kind::sync:
        startManualSync();
        break;
    case AppAction::Kind::manageFolders:
        setShowManageFolders(true);
        break;
    }
}

void HomeScreen::perform(const HomeAddAction& action)
{
    switch (action.kind) {
    case HomeAddAction::Kind::newText:
        setShowingEditor(true);
        break;
    case HomeAddAction::Kind::newImage:
        setShowImagePicker(true);
        break;
    case HomeAddAction::Kind::newScan:
        // Document scanning does not exist on this platform.
        break;
    case HomeAddAction::Kind::paste: {
        // A second paste is dropped, not queued, while one is running or a duplicate prompt waits
        // for its answer.
        if (!m_home || !m_pasteFlow || m_pasteFlow->isBusy() || m_pasteFlow->prompt())
            return;
        // The coroutine runs up to its first wait within this call, so the flow just tested can be
        // used at once; after the wait only the screen and its view model have to be tested again.
        [](QPointer<HomeScreen> self, QPointer<PasteFlow> flow) -> QCoro::Task<void> {
            auto pasting = flow->paste();
            const PasteFlow::Step step = co_await pasting;
            if (self && self->m_home)
                self->m_home->showCaptureResult(step, CaptureSource::clipboard);
        }(this, m_pasteFlow.get());
        break;
    }
    case HomeAddAction::Kind::drop:
        // The action is const, so the snapshot is copied here and moved along from runDrop() on.
        runDrop(action.content.snapshot);
        break;
    }
}

void HomeScreen::paste()
{
    // Recorded ahead of perform(), so an attempt made while another paste is running counts as
    // well.
    FeatureAdoption::record(FeatureAdoption::Milestone::paste);
    perform(HomeAddAction::of(HomeAddAction::Kind::paste));
}

void HomeScreen::newTextCard()
{
    perform(HomeAddAction::of(HomeAddAction::Kind::newText));
}

void HomeScreen::beginEditing(const QString& cardID)
{
    // With an editor open the request is ignored: setShowingEditor() would keep the open sheet,
    // and the card would stay in m_editingCard for the next one.
    if (!m_environment || m_editor)
        return;
    // The body stays in the store: the editor reads it on the thread pool.
    FetchDescriptor<ClipCard> byID;
    // Cards marked deleted are left out, and a failed fetch ends like an empty one: no editor
    // opens.
    byID.predicate = CardKey::id == QUuid(cardID) && CardKey::deletedAt.isNull();
    byID.propertiesToFetch = ClipQueries::propertiesWithoutBody();
    auto found = m_environment->services().context.fetch(byID);
    if (!found || found->isEmpty())
        return;
    // Set just before the editor is made. setShowingEditor() takes the card out and leaves null,
    // so the next new text card does not open this one again.
    m_editingCard = found->first();
    setShowingEditor(true);
}

void HomeScreen::newImageCard()
{
    perform(HomeAddAction::of(HomeAddAction::Kind::newImage));
}

void HomeScreen::importImage(const QUrl& file)
{
    // The picker closes at once and the import goes on without it; a file that cannot be read is
    // reported by a toast.
    setShowImagePicker(false);
    [](QPointer<HomeScreen> self, QUrl file) -> QCoro::Task<void> {
        // Read off the GUI thread and within the image limit; a FIFO or a device is refused.
        auto reading = ClipboardCapture::inBackground(
            [file] { return SharedFile::readBounded(file, ImageUtils::maxImageBytes); });
        auto bytes = co_await reading;
        // Tested before the result is looked at, because the failure toast needs the screen as
        // much as the import does.
        if (!self || !self->m_home)
            co_return;
        if (!bytes) {
            self->imageImportFailed();
            co_return;
        }
        auto adding = self->m_home->addImage(std::move(bytes.value()));
        co_await adding;
    }(this, file);
}

void HomeScreen::imageImportFailed()
{
    // When importImage() leads here the picker is already closed, and setSheet() ignores the
    // unchanged flag.
    setShowImagePicker(false);
    m_toast->show(l10n::text(QStringLiteral("toast.imageFailed")), problem());
}

void HomeScreen::acceptDrop(ContentDrop* content)
{
    // isDropEnabled() works the conditions out anew and does not rely on the cached m_dropEnabled,
    // so a sheet or paste that started during the drag still stops the drop.
    if (!content || !isDropEnabled())
        return;
    // Only the providers travel into the coroutine, so the ContentDrop object need not outlive
    // this call while the content is being read.
    [](QPointer<HomeScreen> self, DropItemProviders providers) -> QCoro::Task<void> {
        auto reading = ClipboardCapture::readDrop(std::move(providers));
        auto snapshot = co_await reading;
        if (!self || !self->m_home)
            co_return;
        if (!snapshot) {
            // A failed read takes the same way to the user as a finished capture, as a rejected
            // step.
            self->m_home->showCaptureResult(PasteFlow::Step::rejected(snapshot.error()),
                                            CaptureSource::drop);
            co_return;
        }
        self->perform(HomeAddAction::drop({std::move(snapshot.value())}));
    }(this, content->providers());
}

void HomeScreen::runDrop(ClipboardCapture::Snapshot snapshot)
{
    if (!m_home || !m_pasteFlow)
        return;
    [](QPointer<HomeScreen> self, QPointer<PasteFlow> flow,
       ClipboardCapture::Snapshot snapshot) -> QCoro::Task<void> {
        auto adding = flow->add(std::move(snapshot));
        const PasteFlow::Step step = co_await adding;
        if (self && self->m_home)
            self->m_home->showCaptureResult(step, CaptureSource::drop);
    }(this, m_pasteFlow.get(), std::move(snapshot));
}

void HomeScreen::confirmDuplicate()
{
    if (!m_pasteFlow || !m_pasteFlow->prompt())
        return;
    // The coroutine gets its own copy of the prompt, so the flow can clear the one it holds while
    // the confirmation runs.
    [](QPointer<HomeScreen> self, QPointer<PasteFlow> flow,
       PasteFlow::DuplicatePrompt prompt) -> QCoro::Task<void> {
        // Read before the prompt is moved into confirm(). It makes the result appear as a paste or
        // a drop, whichever raised the prompt.
        const CaptureSource source = prompt.source;
        auto confirming = flow->confirm(std::move(prompt));
        const PasteFlow::Step step = co_await confirming;
        if (self && self->m_home)
            self->m_home->showCaptureResult(step, source);
    }(this, m_pasteFlow.get(), *m_pasteFlow->prompt());
}

void HomeScreen::dismissDuplicate()
{
    if (m_pasteFlow)
        m_pasteFlow->cancel();
}

// The editor, folder manager and image picker flags all change here, so a real change emits
// sheetsChanged() and refreshes the drop state. The false result lets a caller skip its own
// follow-up.
bool HomeScreen::setSheet(bool& flag, bool shown)
{
    if (flag == shown)
        return false;
    flag = shown;
    emit sheetsChanged();
    noteDropEnabled();
    return true;
}

// Closing the editor or the folder manager asks for a sync, whatever was done there.
void HomeScreen::setShowingEditor(bool shown)
{
    if (shown && !m_editor && m_environment && m_home) {
        // A new card goes into the folder shown (else the first; the editor finds one).
        const HomeEnvironment::Services& env = m_environment->services();
        // The sheet is made before the flag changes, so that editorObject() already returns it
        // when sheetsChanged() reaches the view.
        m_editor = new CardEditorSheet(env.context, env.images,
                                       m_folderSelection->targetFolder(Folder::live(env.context)),
                                       std::exchange(m_editingCard, nullptr), this);
        connect(m_editor, &CardEditorSheet::closeRequested, this,
                [this] { setShowingEditor(false); });
        // A stored card's body is read apart from the window; the sheet is whole once it is in.
        connect(m_editor, &CardEditorSheet::snapshotChanged, this,
                [this, sheet = m_editor.data()] {
                    // A closed sheet lives until the event loop deletes it and can still finish
                    // its read; comparing it with the current editor keeps that out of the log.
                    if (m_editor == sheet)
                        qCInfo(log::app(), "editor read its card");
                });
        if (m_cardsEnvironment)
            m_editor->setSharing({m_cardsEnvironment->copyFeedback(),
                                  m_cardsEnvironment->pasteboard(),
                                  m_cardsEnvironment->shareRoot()});
    } else if (!shown && m_editor) {
        // Later: the sheet may be the one asking to close, from inside its own save.
        m_editor->deleteLater();
        // Cleared before sheetsChanged() goes out, so the view lets go of the sheet before it is
        // deleted.
        m_editor = nullptr;
    }
    if (!setSheet(m_showingEditor, shown))
        return;
    qCInfo(log::app(), shown ? "editor opened" : "editor closed");
    if (!shown && m_home)
        m_home->syncIfEnabled();
}

QObject* HomeScreen::editorObject() const
{
    return m_editor;
}

// Each showing of the sheet gets a manager of its own, over a context of its own: the
// window's main context may hold another flow's unfinished edits.
void HomeScreen::setShowManageFolders(bool shown)
{
    // Tested here and not left to setSheet(): a repeated call to show would otherwise replace the
    // manager in use, along with its edits.
    if (shown == m_showManageFolders)
        return;
    if (shown && m_environment) {
        const HomeEnvironment::Services& env = m_environment->services();
        m_folderManager = std::make_unique<ManageFolders>(
            env.context.container(), env.appGroupDefaults, ImageStore::shared());
    }
    // On closing, the manager leaves the member before sheetsChanged() goes out but stays alive in
    // this local, so a view that still holds it can finish with it.
    std::unique_ptr<ManageFolders> closing;
    if (!shown)
        closing = std::move(m_folderManager);
    setSheet(m_showManageFolders, shown);
    qCInfo(log::app(), shown ? "folder manager opened" : "folder manager closed");
    if (closing) {
        // The rows still being edited are committed; the view may still read the manager
        // while it goes.
        closing->commitAll();
        closing.release()->deleteWhenSaved();
    }
    if (!shown && m_home)
        m_home->syncIfEnabled();
}

void HomeScreen::setShowImagePicker(bool shown)
{
    // Needs nothing more than the flag: the picker has no model here, closing it asks for no sync,
    // and it is not among the drop conditions.
    setSheet(m_showImagePicker, shown);
}

// Models that are not built yet count as inactive, so this can be asked at any time.
HomeScreen::DropConditions HomeScreen::dropConditions() const
{
    DropConditions c;
    c.selectionActive = m_selection && m_selection->isActive();
    c.pasteBusy = m_pasteFlow && m_pasteFlow->isBusy();
    c.promptPending = m_pasteFlow && m_pasteFlow->prompt().has_value();
    c.editorShown = m_showingEditor;
    c.manageFoldersShown = m_showManageFolders;
    c.signInSheetShown = signInSheetShown();
    return c;
}

bool HomeScreen::isDropEnabled() const
{
    return isDropEnabled(dropConditions());
}

void HomeScreen::noteDropEnabled()
{
    // Compares the combined answer and not the single conditions: opening the editor during a
    // running paste leaves it false and emits nothing.
    const bool enabled = isDropEnabled();
    if (enabled == m_dropEnabled)
        return;
    m_dropEnabled = enabled;
    emit dropEnabledChanged();
}

} // namespace pinora
