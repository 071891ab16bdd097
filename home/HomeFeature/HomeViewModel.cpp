/*
 * Carries out the home screen's longer work: the launch sequence, starter folders, image saving,
 * copying a linked card, sync rounds and folding recorded uses into the store. The slow steps are
 * coroutines that give the thread back while they wait, and this object may be destroyed
 * meanwhile, so code that touches members after a wait tests a QPointer first. Its collaborators
 * arrive in m_deps, where several hooks may be empty. Work that can change the folders is followed
 * by a repair of the selection, because the selected folder may no longer be there.
 */
#include "HomeViewModel.h"

#include "AppActions.h"
#include "AwaitedCard.h"
#include "BackgroundWork.h"
#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "CardDisplay.h"
#include "ClipCard.h"
#include "ClipPreview.h"
#include "ClipQueries.h"
#include "ClipTypeDisplay.h"
#include "FeatureAdoption.h"
#include "Folder.h"
#include "FolderSelectionModel.h"
#include "Graphemes.h"
#include "L10n.h"
#include "LeaseWait.h"
#include "Log.h"
#include "ModelContext.h"
#include "OwnerSleep.h"
#include "StarterFolders.h"
#include "SyncEngineState.h"
#include "ToastCenter.h"
#include "UsageLedger.h"
#include "UsageLedgerIngest.h"
#include "WidgetRefresh.h"

namespace pinora {

namespace {

// A name longer than this many characters is cut and ends in an ellipsis.
constexpr qsizetype copiedNameCharacters = 16;

// Jumps from boundary to boundary, so a letter with combining marks counts once; empty text gives
// 0.
qsizetype graphemeCount(QStringView text)
{
    Graphemes walker(text);
    qsizetype count = 0;
    for (qsizetype at = 0; at < text.size(); at = walker.nextBoundary(at))
        ++count;
    return count;
}

ToastCenter::Tone toneOf(ToastTone tone)
{
    return tone == ToastTone::problem ? ToastCenter::Tone::Problem : ToastCenter::Tone::Done;
}

} // namespace

namespace {

// A coroutine of its own rather than a capturing lambda: the round outlives the closure.
QCoro::Task<void> syncThrough(QPointer<SyncEngineState> engine, bool onlyIfAutoSync)
{
    // The engine may have gone before the round starts; the round then ends at once with nothing
    // synced.
    if (!engine)
        co_return;
    auto round = engine->syncNow(onlyIfAutoSync);
    co_await round;
}

} // namespace

// Fills all three functions, so callers can invoke them without testing for an empty one.
HomeViewModel::Sync HomeViewModel::Sync::none()
{
    Sync sync;
    sync.enabled = [] { return false; };
    sync.isAutoSyncEnabled = [] { return false; };
    sync.syncNow = [](bool) -> QCoro::Task<void> { co_return; };
    return sync;
}

HomeViewModel::Sync HomeViewModel::Sync::over(SyncEngineState& engine)
{
    // The closures hold a guarded pointer instead of the reference, so a Sync that outlives its
    // engine reports false and its rounds do nothing.
    QPointer<SyncEngineState> live(&engine);
    Sync sync;
    sync.enabled = [live] { return live && live->enabled(); };
    sync.isAutoSyncEnabled = [live] { return live && live->isAutoSyncEnabled(); };
    sync.syncNow = [live](bool onlyIfAutoSync) { return syncThrough(live, onlyIfAutoSync); };
    return sync;
}

HomeViewModel::HomeViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

HomeViewModel::~HomeViewModel() = default;

std::optional<QString> HomeViewModel::currentUserID() const
{
    // Without the hook, nobody counts as signed in.
    return m_deps.currentUserID ? m_deps.currentUserID() : std::nullopt;
}

bool HomeViewModel::bootstrap(Folders folders)
{
    if (m_bootstrapped)
        return false;
    // Set before the launch starts, so a second call returns false even while the first launch is
    // still waiting.
    m_bootstrapped = true;
    runLaunch(std::move(folders));
    return true;
}

QCoro::Task<void> HomeViewModel::runLaunch(Folders folders)
{
    QPointer<HomeViewModel> self(this);
    // The launch work waits on the store's lease now and then; the window is drawn first.
    OwnerSleep turn(this, std::chrono::milliseconds(0));
    co_await turn;
    if (!self)
        co_return;

    qCInfo(log::app(), "launch: sync %s, %s", m_deps.sync.enabled() ? "enabled" : "disabled",
           currentUserID() ? "signed in" : "not signed in");
    // The repair comes before the link, because revealing the linked card compares its folder with
    // the current selection.
    repairSelection();
    consumeDeepLink(folders);
    publishSwitchTargets(folders);
    reloadWidgets();
    // Signed out, the folders can be seeded straight away. Signed in, the sync round may still
    // bring folders in, so seeding is left to the call after it.
    if (!currentUserID()) {
        auto seeding = ensureStarterFolders();
        co_await seeding;
        if (!self)
            co_return;
    }
    auto syncing = launchSync();
    co_await syncing;
    if (!self)
        co_return;
    // Signed-out users reach this a second time; a call that creates nothing returns without a
    // toast or a reload.
    auto seeding = ensureStarterFolders();
    co_await seeding;
    if (!self)
        co_return;
    auto folding = foldUsageLedger();
    co_await folding;
    if (!self)
        co_return;
    // The sync and the seeding may have changed the folders since the first repair, so the
    // selection is checked again before launchFinished goes out.
    repairSelection();
    emit launchFinished();
}

QCoro::Task<void> HomeViewModel::launchSync()
{
    // The argument is onlyIfAutoSync: the launch asks for a round only under automatic sync,
    // unlike one the user starts.
    auto round = m_deps.sync.syncNow(true);
    co_await round;
}

QCoro::Task<void> HomeViewModel::ensureStarterFolders()
{
    QPointer<HomeViewModel> self(this);
    auto seeding = StarterFolders::createWhenNeeded(m_deps.context);
    Result<std::shared_ptr<Folder>> seeded = co_await seeding;
    if (!self)
        co_return;
    if (!seeded) {
        m_deps.toast.show(l10n::text(QStringLiteral("common.saveFailed")),
                          ToastCenter::Tone::Problem);
        co_return;
    }
    // Success with a null folder means that nothing was created, so there is nothing to announce
    // or sync.
    if (!seeded.value())
        co_return;
    qCInfo(log::app(), "starter folders seeded");
    // The folders are read afresh, since a list fetched before the seeding lacks the new one.
    publishSwitchTargets(Folder::live(m_deps.context));
    reloadWidgets();
    syncIfEnabled();
}

// Repairs the selection on both paths: at once without automatic sync, otherwise after the round,
// which may have changed the folders. It returns without waiting for that round.
void HomeViewModel::syncIfEnabled()
{
    if (!m_deps.sync.isAutoSyncEnabled()) {
        repairSelection();
        return;
    }
    // The lambda captures nothing, because its closure dies at the end of this statement while the
    // coroutine may still be suspended. Parameters are copied into the coroutine's frame and live
    // as long as it does.
    [](QPointer<HomeViewModel> self, Sync sync) -> QCoro::Task<void> {
        auto round = sync.syncNow(true);
        co_await round;
        if (self)
            self->repairSelection();
    }(this, m_deps.sync);
}

// An id that can't be selected, such as that of a folder deleted meanwhile, leads to a repair
// instead of an error. The switch targets are published either way.
void HomeViewModel::selectFolder(const QUuid& id)
{
    const Folders folders = Folder::live(m_deps.context);
    if (m_deps.selection.isSelectable(id, folders))
        m_deps.selection.select(id);
    else
        m_deps.selection.repairSelection(folders);
    publishSwitchTargets(folders);
}

// Prefers the folder the selection points to and seeds starter folders only when there is none.
// The result can be null, after a failure or when nothing was created, so callers must test it.
QCoro::Task<std::shared_ptr<Folder>> HomeViewModel::destinationFolder()
{
    if (auto folder = m_deps.selection.targetFolder(Folder::live(m_deps.context)))
        co_return folder;
    QPointer<HomeViewModel> self(this);
    auto seeding = StarterFolders::createWhenNeeded(m_deps.context);
    Result<std::shared_ptr<Folder>> seeded = co_await seeding;
    // The toast is reached through m_deps, hence the test of self; the null result is returned
    // whether or not the view model still exists.
    if (!seeded) {
        if (self)
            m_deps.toast.show(l10n::text(QStringLiteral("common.saveFailed")),
                              ToastCenter::Tone::Problem);
        co_return std::shared_ptr<Folder>();
    }
    co_return seeded.value();
}

QCoro::Task<void> HomeViewModel::addImage(QByteArray bytes)
{
    QPointer<HomeViewModel> self(this);
    auto finding = destinationFolder();
    const std::shared_ptr<Folder> folder = co_await finding;
    // The folder may have been deleted during the wait, so it is tested again before anything is
    // saved into it. A failed seeding has already shown its own toast.
    if (!self || !folder || folder->deletedAt())
        co_return;
    auto saving =
        ClipboardCapture::saveImage(std::move(bytes), folder, m_deps.context, m_deps.images);
    const ClipboardCapture::Outcome outcome = co_await saving;
    if (!self)
        co_return;
    if (outcome.kind() == ClipboardCapture::Outcome::Kind::captured) {
        m_deps.toast.show(l10n::text(QStringLiteral("toast.addedImage")));
        syncIfEnabled();
        co_return;
    }
    m_deps.toast.show(ClipboardMessages::message(outcome, CaptureSource::clipboard).text(),
                      ToastCenter::Tone::Problem);
}

// Logs a committed step, picks the tone and shows the step's message. A step without a message
// still gets its log line and milestone, but no toast.
void HomeViewModel::showCaptureResult(const PasteFlow::Step& step, CaptureSource source)
{
    // Steps that did not commit keep this tone.
    ToastTone tone = ToastTone::problem;
    if (step.kind == PasteFlow::Step::Kind::committed) {
        qCInfo(log::pasteboard(), "%s captured: %d added",
               source == CaptureSource::drop ? "drop" : "clipboard", step.result.added);
        // Three items pasted at once count as a multiple paste; three items dropped do not.
        if (step.result.added >= 2 && source == CaptureSource::clipboard)
            FeatureAdoption::record(FeatureAdoption::Milestone::multiPaste);
        const bool failed = step.result.problem && step.result.problem->keepsItem();
        if (step.result.problem &&
            step.result.problem->kind() == ClipboardCapture::Outcome::Kind::libraryMissing)
            qCWarning(log::pasteboard(), "%s kept %lld items: the library went missing",
                      source == CaptureSource::drop ? "drop" : "clipboard",
                      qint64(step.result.unsaved.size()));
        // Two items added without a problem give done; none added, or two added beside a problem
        // that keeps its item, give problem.
        tone = failed || step.result.added <= 0 ? ToastTone::problem : ToastTone::done;
    }
    const std::optional<ToastText> text = step.message(source);
    if (!text)
        return;
    // Items refused beside the saved ones make the message a problem even on success.
    if (text->tone == ToastTone::problem)
        tone = ToastTone::problem;
    m_deps.toast.show(text->text(), toneOf(tone));
}

void HomeViewModel::consumeDeepLink(const Folders& folders)
{
    if (!m_deps.takeDeepLink)
        return;
    if (const std::optional<QUuid> cardID = m_deps.takeDeepLink())
        copyLinkedCard(*cardID, folders);
}

void HomeViewModel::copyLinkedCard(const QUuid& cardID, const Folders& folders)
{
    // The body stays in the store: the copy reads it on the thread pool.
    FetchDescriptor<ClipCard> byID;
    // Deleted cards are excluded here, so a link to one ends like a link to an unknown id or a
    // failed fetch: with the missing-card toast.
    byID.predicate = CardKey::id == cardID && CardKey::deletedAt.isNull();
    byID.propertiesToFetch = ClipQueries::propertiesWithoutBody();
    auto found = m_deps.context.fetch(byID);
    if (!found || found->isEmpty()) {
        qCInfo(log::deeplink(), "card link: no such card");
        m_deps.toast.show(l10n::text(QStringLiteral("toast.cardMissing")),
                          ToastCenter::Tone::Problem);
        reloadWidgets();
        return;
    }
    const std::shared_ptr<ClipCard> card = found->first();
    // The board moves to the card first, without waiting for the copy to finish.
    revealCard(*card, folders);
    // As in syncIfEnabled, the coroutine gets its values as parameters. It runs at once up to its
    // first wait, so self needs no test until the copy returns.
    [](QPointer<HomeViewModel> self, std::shared_ptr<ClipCard> card) -> QCoro::Task<void> {
        const AwaitedCard awaited(card);
        auto copying = self->m_deps.copyFeedback.copy(card);
        const CardCopyFeedback::CopyResult result = co_await copying;
        if (!self)
            co_return;
        // Indexed by the numeric value of CopyResult, so the strings must follow the enumerators'
        // order, and a new enumerator needs its string here.
        static const char* outcomes[] = {"copied", "not ready", "failed", "clipboard changed",
                                         "abandoned"};
        qCInfo(log::deeplink(), "card link: %s", outcomes[int(result)]);
        ToastCenter& toast = self->m_deps.toast;
        switch (result) {
        case CardCopyFeedback::CopyResult::copied:
            toast.show(copiedMessage(*card));
            break;
        case CardCopyFeedback::CopyResult::notReady:
            toast.show(ClipTypeDisplay::loadingMessage(awaited.type()), ToastCenter::Tone::Problem);
            break;
        case CardCopyFeedback::CopyResult::failed:
            toast.show(l10n::text(QStringLiteral("toast.copyFailed")), ToastCenter::Tone::Problem);
            break;
        case CardCopyFeedback::CopyResult::clipboardChanged:
            toast.show(l10n::text(QStringLiteral("toast.copyOvertaken")),
                       ToastCenter::Tone::Problem);
            break;
        case CardCopyFeedback::CopyResult::abandoned:
            // An abandoned copy is mentioned only when the card itself has gone; otherwise it ends
            // silently.
            if (awaited.isGone())
                toast.show(l10n::text(QStringLiteral("toast.cardMissing")),
                           ToastCenter::Tone::Problem);
            break;
        }
    }(this, card);
}

// Clears whatever covers the board, then changes the selection only if the current scope would not
// show the card. The three hooks are optional and run even when the selection stays.
void HomeViewModel::revealCard(const ClipCard& card, const Folders& folders)
{
    if (cancelSyncFlow)
        cancelSyncFlow();
    if (dismissOverlays)
        dismissOverlays();
    if (endSearch)
        endSearch();
    // Recents is kept for any card, and the images folder for an image card. A text card linked
    // while images is shown moves the selection to the card's own folder.
    const std::optional<SmartFolder> smart = m_deps.selection.currentSmartFolder(folders);
    if (smart == SmartFolder::recents)
        return;
    if (smart == SmartFolder::images && card.type() == ClipType::image)
        return;
    const std::optional<QUuid> folderID = card.folderID();
    if (!folderID)
        return;
    if (m_deps.selection.resolvedSelectionID(folders) == folderID)
        return;
    // Only a folder in the given list is selected; a card whose folder is not among them leaves
    // the selection alone.
    for (const auto& folder : folders) {
        if (folder->id() == *folderID) {
            m_deps.selection.select(*folderID);
            return;
        }
    }
}

QString HomeViewModel::copiedMessage(const ClipCard& card)
{
    if (card.type() == ClipType::image)
        return l10n::text(QStringLiteral("toast.copiedImage"));
    // The heading is made of the title and the type alone, never of the body.
    const CardText text{card.title(), QString(), card.type(), card.canonicalUTI(), false};
    const std::optional<QString> heading = CardDisplay::heading(text);
    // Falls back from the heading to the stored preview text, then to a preview made from the
    // content.
    QString name = heading                         ? *heading
                   : !card.previewText().isEmpty() ? card.previewText()
                                                   : ClipPreview::text(card.content(), card.type());
    name = ClipPreview::prefix(name, 200, 2048);
    // A name of 16 characters stays whole; one of 17 becomes its first 16 and an ellipsis. Cutting
    // at graphemes keeps a composed character from being split.
    if (name.isEmpty())
        name = ClipTypeDisplay::label(card.type());
    else if (graphemeCount(name) > copiedNameCharacters)
        name = leadingGraphemes(name, copiedNameCharacters).toString() + QChar(0x2026);
    // The wording depends on whether the card has a title, not on which fallback supplied the
    // name.
    return l10n::tr(card.title().isEmpty() ? QStringLiteral("toast.copiedCard %@")
                                           : QStringLiteral("toast.copiedCardContent %@"),
                    name);
}

void HomeViewModel::sceneActivated()
{
    activate(this);
}

QCoro::Task<void> HomeViewModel::activate(QPointer<HomeViewModel> self)
{
    auto folding = self->foldUsageLedger();
    co_await folding;
    if (!self)
        co_return;
    // This returns while the sync round may still be running, so activationFinished marks the end
    // of the fold, not of the sync.
    self->syncIfEnabled();
    emit self->activationFinished();
}

void HomeViewModel::sceneWentToBackground()
{
    reloadWidgets();
}

// The ledger's lock is taken on a worker thread, the store's lease is waited for and the
// uses are saved without holding the window up, and the two are never held together.
QCoro::Task<void> HomeViewModel::foldUsageLedger()
{
    QPointer<HomeViewModel> self(this);
    // Load, apply and acknowledge run strictly in this order. Entries are acknowledged only after
    // the store has saved them, so a failure in between leaves them in the ledger for a later
    // activation.
    const std::optional<UsageLedgerStore> ledger = UsageLedger::store();
    if (!ledger)
        co_return;
    auto loading = ClipboardCapture::inBackground([ledger] { return ledger->load(); });
    const Result<UsageDates> pending = co_await loading;
    if (!self)
        co_return;
    if (!pending) {
        reportFoldFailure(pending.error());
        co_return;
    }
    if (pending->isEmpty())
        co_return;
    // Written apart from the window, on the cards read again from the store; bounded as
    // before, since the next activation folds whatever is left.
    const UsageDates folding = pending.value();
    auto applying =
        writeApart(this, m_deps.context, {}, std::chrono::seconds(1),
                   [folding](ModelContext& own) { return UsageLedgerIngest::apply(folding, own); });
    const Status applied = co_await applying;
    if (!self)
        co_return;
    if (!applied) {
        reportFoldFailure(applied.error());
        co_return;
    }
    // All of it, cards not found or deleted included: their entries have nothing to wait for.
    const UsageDates folded = pending.value();
    // Acknowledges exactly the dates loaded above, not whatever the ledger holds by now.
    auto draining =
        ClipboardCapture::inBackground([ledger, folded] { return ledger->acknowledge(folded); });
    const Status drained = co_await draining;
    if (self && !drained)
        reportFoldFailure(drained.error());
}

// Fold failures go to the hook alone, with no toast, since the user asked for nothing here.
void HomeViewModel::reportFoldFailure(const Error& error)
{
    if (m_deps.recordFailure)
        m_deps.recordFailure(error, "usage_ledger.ingest");
}

void HomeViewModel::repairSelection()
{
    // Reads the live folders on each call, so it is right to use after a wait, when an earlier
    // list may be stale.
    m_deps.selection.repairSelection(Folder::live(m_deps.context));
}

void HomeViewModel::publishSwitchTargets(const Folders& folders)
{
    if (m_deps.actions)
        m_deps.selection.publishSwitchTargets(folders, *m_deps.actions);
}

void HomeViewModel::reloadWidgets()
{
    // A hook given in the dependencies replaces the real widget refresh; it does not run beside
    // it.
    if (m_deps.reloadWidgets)
        m_deps.reloadWidgets();
    else
        WidgetRefresh::reload();
}

} // namespace pinora
