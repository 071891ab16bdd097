/*
 * Runs the content of the tray panel: choosing a folder, listing its cards, copying a card out,
 * and saving the clipboard or a drop. Changes of folders and selection end in updateScope(), which
 * loads the cards and signals the header. A chosen card passes through copyCard(), copy(),
 * writeCopy() and finishCopy() with one gate ticket, which is checked again after waits. Pastes
 * and drops share m_pasteFlow, which appeared() creates, so nothing is saved before that has run.
 * Coroutines keep a QPointer to the panel, because it can be destroyed while they wait.
 */
#include "MenuBarPanel.h"

#include "AwaitedCard.h"
#include "CardAssets.h"
#include "CardCellModel.h"
#include "CardCopyItem.h"
#include "CardCopyOut.h"
#include "CardListModel.h"
#include "CardPreviewModel.h"
#include "CardReorderController.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipTypeDisplay.h"
#include "ClipboardCapture.h"
#include "ColorSwatch.h"
#include "DefaultsSuite.h"
#include "ExtensionPreferences.h"
#include "FeatureAdoption.h"
#include "Folder.h"
#include "FolderDisplay.h"
#include "FolderMenuItem.h"
#include "FolderSelectionModel.h"
#include "ImageStore.h"
#include "L10n.h"
#include "Log.h"
#include "UpdateChecker.h"
#include "MainMenuCommands.h"
#include "MenuBarDropHold.h"
#include "MimeDataProviders.h"
#include "ModelContext.h"
#include "OwnerSleep.h"
#include "PasteFlow.h"
#include "Pasteboard.h"
#include "SaveNotifications.h"
#include "ShortcutDisplay.h"
#include "ShortcutStore.h"
#include "SmartFolder.h"
#include "SmartFolderVisibility.h"
#include "StarterFolders.h"

#include <QDateTime>
#include <QKeySequence>
#include <QMimeData>

namespace pinora {

using Stage = MenuBarCopyGate::Stage;
using DropReason = MenuBarCopyGate::DropReason;

namespace {

// Whether the clipboard's first item still offers `expected`, byte for byte.
QCoro::Task<bool> offersRepresentation(QPointer<Pasteboard> board, ClipRepresentation expected)
{
    if (!board)
        co_return false;
    // The types are asked for first, so that the data is read only while the type is still
    // offered. The board is held weakly and tested again after the wait, because it may be gone by
    // then.
    auto listing = board->itemTypes();
    const Result<QList<QStringList>> types = co_await listing;
    if (!board || !types.ok() || types.value().isEmpty() ||
        !types.value().first().contains(expected.uti))
        co_return false;
    auto reading = board->data(0, expected.uti);
    const Result<QByteArray> now = co_await reading;
    co_return now.ok() && now.value() == expected.data;
}

// Upper case without braces is the form used by the folder menu, copiedIDText() and the static
// idText(), so ids from these can be compared as plain strings.
QString idText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The connections are made before the closing calls to reloadFolders() and refreshAutoPaste(),
// which fill in the folders, the scope and the auto-paste state. Services tested for null here may
// be absent; the context is not one of them and is used at once.
MenuBarPanel::MenuBarPanel(Services services, MenuBarCopyGate& gate, MenuBarDropHold& dropHold,
                           MenuBarPanelActions& panelActions, Callbacks callbacks, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_gate(gate), m_dropHold(dropHold),
      m_panelActions(&panelActions), m_callbacks(std::move(callbacks))
{
    m_cards = std::make_unique<CardListModel>(*m_services.context);
    // Holds the model by plain pointer. Both m_reorder and m_preview receive this function, so
    // neither may call it once m_cards is gone.
    const auto storedOrder = [cards = m_cards.get()] {
        QList<QUuid> ids;
        ids.reserve(cards->rowCount());
        for (int row = 0; row < cards->rowCount(); ++row)
            ids.append(cards->idAt(row));
        return ids;
    };
    m_reorder = std::make_unique<CardReorderController>(*m_services.context, storedOrder);
    if (m_services.images)
        m_reorder->setImages(&m_services.images->store());
    connect(m_reorder.get(), &CardReorderController::reordered, this, [this] {
        if (m_services.groupDefaults)
            FeatureAdoption::record(FeatureAdoption::Milestone::reorder, *m_services.groupDefaults);
        if (m_services.scheduleSync)
            m_services.scheduleSync(1000);
    });
    connect(m_reorder.get(), &CardReorderController::reorderFailed, this,
            &MenuBarPanel::reorderFailed);
    // The preview stands between the card list and what is shown: a row on screen is a preview row
    // and has to go through mapToSource() before m_cards can name its card.
    m_preview = std::make_unique<CardPreviewModel>(m_reorder->drag(), storedOrder);
    m_preview->setSourceModel(m_cards.get());
    // The list can learn of a save after the store holds it (a capture made while the
    // folder's first page is still being read): the log says when the first slot's card
    // changes, so that what a digit chooses can be known without reading the screen.
    connect(m_preview.get(), &QAbstractItemModel::rowsInserted, this,
            &MenuBarPanel::noteFirstCard);
    connect(m_preview.get(), &QAbstractItemModel::rowsRemoved, this,
            &MenuBarPanel::noteFirstCard);
    connect(m_preview.get(), &QAbstractItemModel::rowsMoved, this, &MenuBarPanel::noteFirstCard);
    connect(m_preview.get(), &QAbstractItemModel::modelReset, this, &MenuBarPanel::noteFirstCard);
    connect(m_preview.get(), &QAbstractItemModel::layoutChanged, this,
            &MenuBarPanel::noteFirstCard);
    m_selection = std::make_unique<FolderSelectionModel>(
        selectionKey, ExtensionPreferences::appFolderKey, std::nullopt, m_services.groupDefaults);
    // Queued, so that the action runs in a later turn of the event loop and not inside the call
    // that changed the token.
    connect(&panelActions, &MenuBarPanelActions::tokenChanged, this,
            &MenuBarPanel::runPendingAction, Qt::QueuedConnection);
    connect(&SaveNotifications::instance(), &SaveNotifications::didSave, this,
            [this](ModelContext*, const SavedChanges& changes) {
                // A save that cannot say what it changed is treated as if it touched folders,
                // since skipping it could leave an outdated list.
                if (changes.isUnknown() || changes.touches<Folder>())
                    reloadFolders();
            });
    if (m_services.groupDefaults)
        connect(m_services.groupDefaults, &DefaultsSuite::valueChanged, this,
                [this](const QString& key) {
                    // The selection gets the new hidden set before updateScope() reads it; the
                    // other way round, the scope and the menu would be built from the old set.
                    if (key == SmartFolderVisibility::storageKey)
                        m_selection->setHiddenSmartRaw(
                            SmartFolderVisibility::storedRaw(*m_services.groupDefaults));
                    if (key == SmartFolderVisibility::storageKey ||
                        key == ExtensionPreferences::appFolderKey)
                        updateScope();
                });
    if (m_services.standardDefaults)
        connect(m_services.standardDefaults, &DefaultsSuite::valueChanged, this,
                [this](const QString& key) {
                    if (key == AutoPaste::defaultsKey)
                        refreshAutoPaste();
                });
    if (m_services.shortcuts)
        connect(m_services.shortcuts, &ShortcutStore::overridesChanged, this,
                &MenuBarPanel::shortcutsChanged);
    if (m_services.updater)
        connect(m_services.updater, &UpdateChecker::hasPendingUpdateChanged, this,
                &MenuBarPanel::hasPendingUpdateChanged);
    reloadFolders();
    refreshAutoPaste();
}

MenuBarPanel::~MenuBarPanel() = default;

// Folders and scope

void MenuBarPanel::reloadFolders()
{
    // The list is replaced first, because updateScope() resolves the selection and builds the menu
    // from it.
    m_folders = Folder::live(*m_services.context);
    updateScope();
}

void MenuBarPanel::noteFirstCard()
{
    // An empty preview gives an invalid index and so a null id, which is logged as none. Several
    // signals can report one change; the comparison with m_firstCard keeps repeats out of the log.
    const QModelIndex shown = m_preview->mapToSource(m_preview->index(0, 0));
    const QUuid first = shown.isValid() ? m_cards->idAt(shown.row()) : QUuid();
    if (first == m_firstCard)
        return;
    m_firstCard = first;
    qCInfo(log::menubar(), "panel's first card: %s",
           first.isNull() ? "none" : qPrintable(first.toString(QUuid::WithoutBraces)));
}

QList<QUuid> MenuBarPanel::switchTargetIDs() const
{
    return m_selection->switchTargetIDs(m_folders);
}

std::optional<QUuid> MenuBarPanel::resolvedID() const
{
    return m_selection->resolvedSelectionID(m_folders);
}

void MenuBarPanel::updateScope()
{
    std::optional<CardScope> scope;
    // Smart folders and ordinary ones are both chosen by id, so the id is tried as a smart folder
    // first and taken as an ordinary folder's otherwise.
    if (const std::optional<QUuid> id = resolvedID()) {
        if (const std::optional<SmartFolder> smart = smartFolderFromId(*id))
            scope = CardScope::smart(*smart);
        else
            scope = CardScope::folder(*id);
    }
    // Compared before m_scope is overwritten. Renaming the shown folder leaves its id and so the
    // scope equal: the header changes, but the cards are not loaded again.
    const bool changed = scope != m_scope;
    m_scope = scope;
    if (changed && scope)
        m_cards->loadScope(*scope);
    // A smart folder's order is not the user's to change.
    m_reorder->setFolder(scope && scope->kind() == CardScope::Kind::folder
                             ? std::optional<QUuid>(scope->folderID())
                             : std::nullopt);
    // Every folder save comes through here; the header and its menu are made again only
    // when what they show changed.
    Shown shown{hasScope(), title(), titleIcon(), folderMenu()};
    if (shown == m_shown)
        return;
    // Stored before the signal, so that a slot which leads back into updateScope() finds the new
    // state and does not signal a second time.
    m_shown = std::move(shown);
    emit selectionChanged();
}

QString MenuBarPanel::title() const
{
    if (const std::optional<SmartFolder> smart = m_selection->currentSmartFolder(m_folders))
        return FolderDisplay::smartFolderName(*smart);
    if (const auto folder = m_selection->currentFolder(m_folders))
        return folder->name();
    return l10n::text(QStringLiteral("folders.none"));
}

QString MenuBarPanel::titleIcon() const
{
    if (const std::optional<SmartFolder> smart = m_selection->currentSmartFolder(m_folders))
        return FolderDisplay::smartFolderIconName(*smart);
    return FolderDisplay::folderIconName();
}

QVariantList MenuBarPanel::folderMenu() const
{
    QVariantList entries;
    const std::optional<QUuid> current = resolvedID();
    const QList<SwitchTarget> targets = m_selection->makeSwitchTargets(m_folders);
    for (int i = 0; i < targets.size(); ++i) {
        const SwitchTarget& target = targets.at(i);
        // The divider goes above an ordinary folder that directly follows a smart one. With the
        // targets smart, smart, folder, folder it is set at i = 2; without smart folders it is not
        // set, and i = 0 is excluded because nothing stands before it.
        const bool firstFolder =
            i > 0 && !isSmartFolder(target.id) && isSmartFolder(targets.at(i - 1).id);
        // The slot is the position counted from one and ends at nine: i = 8 gives 9, i = 9 gives
        // 0. The plain name is kept beside the one escaped for menus. Without a resolved selection
        // no entry is marked as current.
        entries << QVariantMap{{QStringLiteral("id"), idText(target.id)},
                               {QStringLiteral("name"), target.name},
                               {QStringLiteral("menuText"), escapedMenuText(target.name)},
                               {QStringLiteral("iconName"), target.iconName},
                               {QStringLiteral("isCurrent"), current == target.id},
                               {QStringLiteral("dividerBefore"), firstFolder},
                               {QStringLiteral("slot"), i < 9 ? i + 1 : 0}};
    }
    return entries;
}

void MenuBarPanel::select(const std::optional<QUuid>& id)
{
    // The lookups in selectSlot() and cycleFolder() can come back without a target, and the
    // selection then stays as it is.
    if (!id)
        return;
    // Worked out before the selection is changed; afterwards the comparison could no longer tell a
    // switch from choosing the same folder again.
    const bool switches = m_selection->selectionID() != id;
    m_selection->select(id);
    // A pending duplicate question belongs to the folder it was asked for; choosing that
    // folder again keeps it.
    if (m_pasteFlow && switches)
        m_pasteFlow->cancel();
    updateScope();
}

void MenuBarPanel::selectFolder(const QString& id)
{
    // Text that is not an id parses to a null one. The check against the present folders keeps an
    // entry from an older menu from selecting a folder that has gone since.
    const QUuid uuid(id);
    if (m_selection->isSelectable(uuid, m_folders))
        select(uuid);
}

void MenuBarPanel::selectSlot(int slot)
{
    select(m_selection->slotTargetID(slot, m_folders));
}

void MenuBarPanel::cycleFolder(int step)
{
    select(m_selection->neighbourTargetID(step, m_folders));
}

void MenuBarPanel::runPendingAction()
{
    // The actions object belongs to somebody else and this call arrives through the event loop, so
    // it is tested before use. A call that finds no action waiting does nothing.
    if (!m_panelActions)
        return;
    const std::optional<MenuBarPanelActions::Action> action = m_panelActions->take();
    if (!action)
        return;
    using K = MenuBarPanelActions::Action::Kind;
    switch (action->kind) {
    case K::selectFolder:
        selectSlot(action->slot);
        break;
    case K::nextFolder:
        cycleFolder(1);
        break;
    case K::previousFolder:
        cycleFolder(-1);
        break;
    case K::pasteClipboard:
        pasteClipboard();
        break;
    }
}

// Appearance and auto-paste

void MenuBarPanel::appeared()
{
    // May run many times. The auto-paste state and the folders are read afresh on each call, while
    // the paste flow is made once and kept, together with a question still open in it.
    refreshAutoPaste();
    if (m_services.groupDefaults)
        FeatureAdoption::record(FeatureAdoption::Milestone::menuBarPanel,
                                *m_services.groupDefaults);
    reloadFolders();
    if (m_pasteFlow)
        return;
    QPointer<MenuBarPanel> self(this);
    Pasteboard* board = m_services.pasteboard;
    // The functions given here run later, when a paste needs them, so they hold the panel weakly
    // and look up the folder at that moment. An ordinary folder limits the search for duplicates
    // to itself; a smart folder or a vanished panel widens it to everywhere. The pasteboard is
    // held by plain pointer and has to outlive the flow.
    m_pasteFlow = std::make_unique<PasteFlow>(
        *m_services.context, *m_services.images,
        [board](CancellationToken cancel) {
            return ClipboardCapture::readPasteboard(*board, cancel);
        },
        [self]() {
            if (self && self->m_scope && self->m_scope->kind() == CardScope::Kind::folder)
                return ClipboardCapture::DuplicateScope::folder(self->m_scope->folderID());
            return ClipboardCapture::DuplicateScope::everywhere();
        },
        [self] { return pasteFolderOf(self); },
        [self] {
            if (self && self->m_services.scheduleSync)
                self->m_services.scheduleSync(1000);
        });
    connect(m_pasteFlow.get(), &PasteFlow::busyChanged, this, &MenuBarPanel::pasteStateChanged);
    connect(m_pasteFlow.get(), &PasteFlow::promptChanged, this, &MenuBarPanel::pasteStateChanged);
    // The question shows inline in the panel, where a screen reader would not notice it.
    connect(m_pasteFlow.get(), &PasteFlow::promptChanged, this, [this] {
        if (m_pasteFlow->hasPrompt())
            emit announced(l10n::text(QStringLiteral("paste.duplicate.title")) + u' ' +
                           m_pasteFlow->promptMessage());
    });
    // Creating the flow is itself a change: isPasteDisabled() was true without one. The flow's own
    // signals do not report that.
    emit pasteStateChanged();
}

QCoro::Task<Result<std::shared_ptr<Folder>>> MenuBarPanel::pasteFolderOf(QPointer<MenuBarPanel> self)
{
    if (!self)
        co_return std::shared_ptr<Folder>();
    // The selected folder wins, and starter folders come in only when the selection offers no
    // target. A panel that is already gone gives a null folder as a success, not as an error. The
    // panel is not touched after the wait.
    if (auto folder = self->captureFolder())
        co_return folder;
    auto seeding = StarterFolders::createWhenNeeded(*self->m_services.context);
    Result<std::shared_ptr<Folder>> seeded = co_await seeding;
    co_return seeded;
}

std::shared_ptr<Folder> MenuBarPanel::captureFolder() const
{
    return m_selection->targetFolder(m_folders);
}

void MenuBarPanel::refreshAutoPaste()
{
    if (!m_services.autoPaste)
        return;
    // notice() and pastesDirectly() read these stored values, not the service, so a change of the
    // setting or the permission takes effect in the panel once this has run.
    m_autoPasteEnabled = m_services.autoPaste->isEnabled();
    m_permission = m_services.autoPaste->permissionStatus();
    emit autoPasteChanged();
}

void MenuBarPanel::enableAutoPaste()
{
    if (!m_services.autoPaste)
        return;
    m_services.autoPaste->setEnabled(true);
    // The permission is asked for only when its status calls for it, so turning the feature on
    // again does not bring up a needless prompt. The refresh comes last to pick up both changes.
    if (AutoPaste::needsAction(m_services.autoPaste->permissionStatus()))
        m_services.autoPaste->requestPermission();
    refreshAutoPaste();
}

void MenuBarPanel::requestAutoPaste()
{
    if (m_services.autoPaste)
        m_services.autoPaste->requestPermission();
    refreshAutoPaste();
}

QString MenuBarPanel::notice() const
{
    // One notice at a time, with the most basic obstacle first: a switched-off feature hides a
    // missing permission, and that hides the secure input notice. The text is empty when none of
    // the three applies.
    if (!m_autoPasteEnabled)
        return QStringLiteral("disabled");
    if (AutoPaste::needsAction(m_permission))
        return QStringLiteral("permission");
    if (m_secureInputActive)
        return QStringLiteral("secureInput");
    return {};
}

QString MenuBarPanel::permissionName() const
{
    switch (m_permission) {
    case AutoPaste::PermissionStatus::granted:
        return QStringLiteral("granted");
    case AutoPaste::PermissionStatus::notGranted:
        return QStringLiteral("notGranted");
    case AutoPaste::PermissionStatus::needsReview:
        return QStringLiteral("needsReview");
    }
    return {};
}

bool MenuBarPanel::pastesDirectly() const
{
    // One rule for the hint, the copied mark and the paste itself: consent with XTest.
    return m_autoPasteEnabled && m_permission == AutoPaste::PermissionStatus::granted &&
           !m_secureInputActive;
}

bool MenuBarPanel::isPasteDisabled() const
{
    // Before appeared() has made the flow, pasting counts as disabled. An open duplicate question
    // blocks it too, until the question is answered or cancelled.
    return !m_pasteFlow || m_pasteFlow->isBusy() || m_pasteFlow->hasPrompt();
}

bool MenuBarPanel::hasDuplicatePrompt() const
{
    return m_pasteFlow && m_pasteFlow->hasPrompt();
}

QString MenuBarPanel::duplicateMessage() const
{
    return m_pasteFlow ? m_pasteFlow->promptMessage() : QString();
}

bool MenuBarPanel::hasPendingUpdate() const
{
    return m_services.updater && m_services.updater->hasPendingUpdate();
}

// Shortcuts

QString MenuBarPanel::sequence(int action) const
{
    if (!m_services.shortcuts)
        return {};
    // The number is cast as it stands, so it has to be the value of a ShortcutAction.
    const auto which = ShortcutAction(action);
    return ShortcutDisplay::keySequence(m_services.shortcuts->combo(which)).toString();
}

QString MenuBarPanel::cardSlotPrefix() const
{
    if (!m_services.shortcuts)
        return {};
    return ShortcutDisplay::modifierPrefix(
        m_services.shortcuts->combo(ShortcutAction::cardSlots).modifiers);
}

// The slot shortcuts are key sequences, which name Super "Meta": the shown prefix would
// leave a Super combination dead.
QString MenuBarPanel::cardSlotSequence() const
{
    if (!m_services.shortcuts)
        return {};
    return MainMenuCommands::slotSequencePrefix(
        m_services.shortcuts->combo(ShortcutAction::cardSlots).modifiers);
}

QString MenuBarPanel::folderSlotSequence() const
{
    if (!m_services.shortcuts)
        return {};
    return MainMenuCommands::slotSequencePrefix(
        m_services.shortcuts->combo(ShortcutAction::folderSlots).modifiers);
}

QString MenuBarPanel::folderSlotPrefix() const
{
    if (!m_services.shortcuts)
        return {};
    return ShortcutDisplay::modifierPrefix(
        m_services.shortcuts->combo(ShortcutAction::folderSlots).modifiers);
}

QString MenuBarPanel::pasteSequence() const
{
    return sequence(int(ShortcutAction::pasteClipboard));
}

QStringList MenuBarPanel::standardPasteSequences() const
{
    // The panel's own paste combination is left out, because Qt treats a key sequence claimed by
    // two active shortcuts as ambiguous and triggers neither normally. If the own one is Ctrl+V
    // and the platform lists Ctrl+V and Shift+Insert, only Shift+Insert is returned.
    const QKeySequence own(pasteSequence());
    QStringList others;
    for (const QKeySequence& standard : QKeySequence::keyBindings(QKeySequence::Paste)) {
        if (standard != own)
            others.append(standard.toString());
    }
    return others;
}

QStringList MenuBarPanel::nextFolderSequences() const
{
    if (!m_services.shortcuts)
        return {};
    return ShortcutDisplay::keySequences(m_services.shortcuts->combo(ShortcutAction::nextFolder));
}

QStringList MenuBarPanel::previousFolderSequences() const
{
    if (!m_services.shortcuts)
        return {};
    return ShortcutDisplay::keySequences(
        m_services.shortcuts->combo(ShortcutAction::previousFolder));
}

QAbstractItemModel* MenuBarPanel::cardModel() const
{
    return m_preview.get();
}

QString MenuBarPanel::thumbnailUrl(const QString& cardID, const QString& blobID) const
{
    const QUuid id(cardID);
    // A malformed card id parses to null and gives an empty address, as does a panel without image
    // assets.
    if (id.isNull() || !m_services.images)
        return {};
    return CardCellModel::thumbnailSource(id, blobID);
}

namespace {

std::optional<QColor> panelSwatchColor(const QString& type, const QString& content)
{
    // A colour comes back only for the colour type with content that can be read as one.
    // hasSwatch() and swatchColor() both ask here, so they cannot disagree about a card.
    if (clipTypeFromRawValue(type) != ClipType::color)
        return std::nullopt;
    return ClipTypeDisplay::color(content);
}

} // namespace

bool MenuBarPanel::hasSwatch(const QString& type, const QString& content)
{
    return panelSwatchColor(type, content).has_value();
}

QColor MenuBarPanel::swatchColor(const QString& type, const QString& content)
{
    // Transparent stands in when there is no swatch; hasSwatch() tells that apart from a card
    // whose own colour is transparent.
    return panelSwatchColor(type, content).value_or(QColor(Qt::transparent));
}

QString MenuBarPanel::swatchLabel(const QString& content)
{
    return ColorSwatch::label(content);
}

bool MenuBarPanel::swatchLabelIsWhite(const QColor& color, bool dark)
{
    return ColorSwatch::labelIsWhite(color, dark);
}

QString MenuBarPanel::idText(const QVariant& id)
{
    // What converts to a QUuid is taken directly and the rest is parsed as text. A null or
    // malformed id becomes an empty string, not a row of zeros.
    const QUuid uuid = id.canConvert<QUuid>() ? id.value<QUuid>() : QUuid(id.toString());
    return uuid.isNull() ? QString() : pinora::idText(uuid);
}

QColor MenuBarPanel::typeTint(const QString& type)
{
    // A type name this build does not know falls back to ClipType::other, so such a card still
    // gets a tint here and an icon from typeIcon().
    return ClipTypeDisplay::tint(clipTypeFromRawValue(type).value_or(ClipType::other));
}

QString MenuBarPanel::typeIcon(const QString& type)
{
    return ClipTypeDisplay::iconName(clipTypeFromRawValue(type).value_or(ClipType::other));
}

int MenuBarPanel::gridHeight(int count)
{
    // Rounds up to rows of three and keeps the result between one and three rows. Four cards give
    // (4 + 2) / 3 = 2 rows and 2 * 124 + 10 + 4 = 262. No cards still take one row, 128, and ten
    // cards stay at three rows, 396.
    const int rows = std::clamp((count + 2) / 3, 1, 3);
    return rows * 124 + (rows - 1) * 10 + 4;
}

// Copies

QString MenuBarPanel::copiedIDText() const
{
    return m_copiedID ? idText(*m_copiedID) : QString();
}

void MenuBarPanel::setCopiedID(std::optional<QUuid> id)
{
    if (id == m_copiedID)
        return;
    m_copiedID = id;
    emit copiedIDChanged();
}

void MenuBarPanel::setStatus(const QString& status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void MenuBarPanel::copyRow(int row, bool fromShortcut)
{
    // The row as shown, so that a digit picks the card in that place also while a drag
    // previews a new order.
    const QModelIndex shown = m_preview->mapToSource(m_preview->index(row, 0));
    // A row past the end gives an invalid index and so a null id, which makes a digit without a
    // card do nothing.
    const QUuid id = shown.isValid() ? m_cards->idAt(shown.row()) : QUuid();
    if (!id.isNull())
        copyCard(idText(id), fromShortcut);
}

void MenuBarPanel::copyCard(const QString& id, bool fromShortcut)
{
    // Without its body: the copy reads that off the window's thread.
    Result<std::shared_ptr<ClipCard>> card =
        ClipQueries::listedCard(*m_services.context, QUuid(id));
    // A failed lookup and a card that no longer exists both end quietly. The shortcut's use is
    // recorded after this, so a digit that finds no card is not counted.
    if (!card.ok() || !card.value())
        return;
    if (fromShortcut && m_services.groupDefaults)
        FeatureAdoption::record(FeatureAdoption::Milestone::cardShortcut,
                                *m_services.groupDefaults);
    // The task is not awaited. A QCoro task starts at once and runs on after its handle is
    // dropped, so this call returns at the first real wait.
    copy(card.value());
}

QCoro::Task<> MenuBarPanel::copy(std::shared_ptr<ClipCard> card)
{
    // Any copy still on its way is superseded from here on.
    const MenuBarCopyGate::Ticket ticket = m_gate.issue();
    // The panel may be destroyed during a wait, so after one its members may be used only once
    // this pointer has been tested.
    QPointer<MenuBarPanel> self(this);
    CardAssets* assets = m_services.images;
    // Content decides the way: deferred text is loaded first, binary content is fetched as its
    // original bytes, and other cards go straight to writeCopy(). When loading or fetching fails
    // nothing is written, and the user sees a loading message if the card still exists and the
    // ticket still holds.
    if (card->isAwaitingContent()) {
        auto loading = assets->loadDeferredText(card);
        const bool loaded = co_await loading;
        if (!self)
            co_return;
        if (!loaded) {
            showLoadingMessage(card, ticket, AwaitedCard(card).isGone());
            co_return;
        }
        auto writing = writeCopy(card, std::nullopt, ticket);
        co_await writing;
        co_return;
    }
    if (card->hasBinaryContent()) {
        auto reading = assets->originalData(card);
        std::optional<QByteArray> bytes = co_await reading;
        if (!self)
            co_return;
        if (!bytes) {
            showLoadingMessage(card, ticket, AwaitedCard(card).isGone());
            co_return;
        }
        auto writing = writeCopy(card, std::move(bytes), ticket);
        co_await writing;
        co_return;
    }
    auto writing = writeCopy(card, std::nullopt, ticket);
    co_await writing;
}

void MenuBarPanel::showLoadingMessage(const std::shared_ptr<ClipCard>& card,
                                      MenuBarCopyGate::Ticket ticket, bool gone)
{
    // Nothing was written yet, so somebody else's copy meanwhile does not void the message.
    if (gone || m_gate.check(ticket, Stage::clipboardWrite, {DropReason::clipboardChanged}))
        return;
    showStatus(ClipTypeDisplay::loadingMessage(card->type()), toastTime);
}

QCoro::Task<bool> MenuBarPanel::copyDropped(std::shared_ptr<ClipCard> card,
                                            MenuBarCopyGate::Ticket ticket)
{
    // A false result comes back without waiting, so writeCopy() may go on using the panel after
    // it. A true result may follow a toast's wait, during which the panel can vanish, so the
    // caller has to return without touching it.
    const std::optional<DropReason> dropped = m_gate.check(ticket, Stage::clipboardWrite);
    const bool gone = AwaitedCard(card).isGone();
    // Only a copy overtaken on the clipboard is explained to the user. The other reasons follow
    // from a newer choice or from the panel closing or reopening, and those pass silently.
    if (dropped && *dropped == DropReason::clipboardChanged && !gone) {
        auto toast =
            showStatus(l10n::text(QStringLiteral("toast.copyOvertaken")), overtakenToastTime);
        co_await toast;
    }
    co_return dropped || gone;
}

QCoro::Task<> MenuBarPanel::writeCopy(std::shared_ptr<ClipCard> card,
                                      std::optional<QByteArray> bytes,
                                      MenuBarCopyGate::Ticket ticket)
{
    // Checked twice: here to spare a stale copy the work of preparing its content, and again right
    // before the write, because a newer choice, a close or another program's copy can come in
    // during the preparation.
    auto checking = copyDropped(card, ticket);
    if (co_await checking)
        co_return;
    // A body of many megabytes is read and made ready on the thread pool; the paste that
    // follows the copy waits for it there.
    QPointer<MenuBarPanel> self(this);
    auto making = CardCopyItem::made(card, std::move(bytes));
    const std::optional<PasteboardWriter::Item> item = co_await making;
    if (!self)
        co_return;
    auto rechecking = copyDropped(card, ticket);
    if (co_await rechecking)
        co_return;
    Pasteboard& board = *m_services.pasteboard;
    // No wait stands between the second check and this write, so nothing else on this thread can
    // come between them. A missing item and a failed write end alike: the toast shows and onCopied
    // is not called, so no paste follows.
    if (!item || !ClipboardService::writeItem(*item, board)) {
        auto toast = showStatus(l10n::text(QStringLiteral("toast.copyFailed")), toastTime);
        co_await toast;
        co_return;
    }
    card->markUsed(QDateTime::currentDateTimeUtc());
    // Our own write moves the change count, and the next check would otherwise take it for
    // somebody else's copy. If the write moved the count from 7 to 8, the ticket has to say 8.
    ticket.clipboardVersion = m_gate.clipboardVersion();
    // What the clipboard must still offer for a paste after somebody else took it over.
    const auto written = std::find_if(item->cbegin(), item->cend(), [](const auto& entry) {
        return entry.representation() != nullptr;
    });
    // Stays empty when no entry carries its representation directly, so whoever receives it has to
    // test it before calling.
    std::function<QCoro::Task<bool>()> stillHolds;
    if (written != item->cend()) {
        // Copied out of the item, which ends with this coroutine, while the check can be called
        // much later.
        const ClipRepresentation first = *written->representation();
        QPointer<Pasteboard> weakBoard(&board);
        // The read runs in a coroutine of its own, so that it owns what it reads with.
        stillHolds = [weakBoard, first] { return offersRepresentation(weakBoard, first); };
    }
    auto finishing = finishCopy(card->id(), ticket, std::move(stillHolds));
    co_await finishing;
}

QCoro::Task<> MenuBarPanel::finishCopy(QUuid cardID, MenuBarCopyGate::Ticket ticket,
                                       std::function<QCoro::Task<bool>()> stillHolds)
{
    // With a direct paste the finished copy is reported at once and no mark is shown. Otherwise
    // the card keeps its copied mark for copiedMarkTime, and onCopied is called after that, so
    // that the user can see the mark first.
    if (pastesDirectly()) {
        setCopiedID(std::nullopt);
        if (m_callbacks.onCopied)
            m_callbacks.onCopied(ticket, std::move(stillHolds));
        co_return;
    }
    setCopiedID(cardID);
    emit announced(l10n::text(QStringLiteral("common.copied")));
    QPointer<MenuBarPanel> self(this);
    OwnerSleep pause(this, copiedMarkTime);
    co_await pause;
    if (!self)
        co_return;
    // Another card copied during the pause has set its own mark, which this older wait must leave
    // in place.
    if (m_copiedID == cardID)
        setCopiedID(std::nullopt);
    // Also reached when a newer copy has begun during the pause; the ticket lets the receiver
    // recognise this one as superseded.
    if (m_callbacks.onCopied)
        m_callbacks.onCopied(ticket, std::move(stillHolds));
}

QCoro::Task<> MenuBarPanel::showStatus(QString text, std::chrono::milliseconds duration)
{
    setStatus(text);
    emit announced(text);
    QPointer<MenuBarPanel> self(this);
    OwnerSleep pause(this, duration);
    co_await pause;
    // A different text set in the meantime belongs to a later call, which clears it when its own
    // time is up.
    if (self && m_status == text)
        setStatus(QString());
}

void MenuBarPanel::reorderFailed()
{
    showStatus(l10n::text(QStringLiteral("common.saveFailed")), toastTime);
}

// Paste and duplicates

void MenuBarPanel::report(const std::optional<QString>& text)
{
    // A step with nothing to tell gives no text, and the status that is showing then stays.
    if (text && !text->isEmpty())
        showStatus(*text, toastTime);
}

void MenuBarPanel::pasteClipboard()
{
    if (!m_pasteFlow)
        return;
    runPaste();
}

QCoro::Task<> MenuBarPanel::runPaste()
{
    QPointer<MenuBarPanel> self(this);
    auto pasting = m_pasteFlow->paste();
    const PasteFlow::Step step = co_await pasting;
    if (!self)
        co_return;
    // Counts as a multiple paste from two added cards on, and only for a committed step; one added
    // card or a step of another kind is not recorded.
    if (step.kind == PasteFlow::Step::Kind::committed && step.result.added >= 2 &&
        m_services.groupDefaults)
        FeatureAdoption::record(FeatureAdoption::Milestone::multiPaste, *m_services.groupDefaults);
    const auto message = step.message(CaptureSource::clipboard);
    report(message ? std::optional<QString>(message->text()) : std::nullopt);
}

void MenuBarPanel::confirmDuplicate()
{
    if (m_pasteFlow && m_pasteFlow->prompt())
        runConfirm();
}

QCoro::Task<> MenuBarPanel::runConfirm()
{
    QPointer<MenuBarPanel> self(this);
    // Copied before confirming, since the flow may drop its prompt meanwhile and the message still
    // needs the prompt's source. Reading it without a test relies on confirmDuplicate() having
    // found one just before.
    const PasteFlow::DuplicatePrompt prompt = *m_pasteFlow->prompt();
    auto confirming = m_pasteFlow->confirm(prompt);
    const PasteFlow::Step step = co_await confirming;
    if (!self)
        co_return;
    const auto message = step.message(prompt.source);
    report(message ? std::optional<QString>(message->text()) : std::nullopt);
}

void MenuBarPanel::cancelDuplicate()
{
    if (m_pasteFlow)
        m_pasteFlow->cancel();
}

bool MenuBarPanel::isDragOver() const
{
    return m_dropHold.isDragOver();
}

void MenuBarPanel::setDragOver(bool over)
{
    // The flag itself lives in m_dropHold, where it also keeps the panel from closing. This method
    // adds the signal, so a change made directly on the hold would go unnoticed by the view.
    if (over == m_dropHold.isDragOver())
        return;
    m_dropHold.setDragOver(over);
    emit dragOverChanged();
}

void MenuBarPanel::acceptDrop(std::shared_ptr<QMimeData> dropped)
{
    // The drop ends the drag. Left set, the flag would make shouldHold() go on answering with a
    // hold and not with a close.
    setDragOver(false);
    // Recorded first: the drop is what keeps the panel open when it lost the focus to it.
    m_dropHold.recordDrop();
    if (!m_pasteFlow)
        return;
    runDrop(std::move(dropped));
}

QCoro::Task<> MenuBarPanel::runDrop(std::shared_ptr<QMimeData> dropped)
{
    QPointer<MenuBarPanel> self(this);
    // The coroutine's own shared pointer keeps the mime data alive while the reading works from
    // the plain pointer.
    auto reading = ClipboardCapture::readDrop(MimeDataProviders::fromMimeData(dropped.get()));
    auto snapshot = co_await reading;
    if (!self || !m_pasteFlow)
        co_return;
    PasteFlow::Step step = PasteFlow::Step::of(PasteFlow::Step::Kind::empty);
    if (!snapshot.ok()) {
        // A failed read becomes a rejected step, so its message reaches the user the same way as
        // the outcome of an add.
        step = PasteFlow::Step::rejected(snapshot.error());
    } else {
        auto adding = m_pasteFlow->add(std::move(snapshot.value()));
        step = co_await adding;
    }
    if (!self)
        co_return;
    const auto message = step.message(CaptureSource::drop);
    report(message ? std::optional<QString>(message->text()) : std::nullopt);
}

void MenuBarPanel::openMainWindow()
{
    // The folder shown in the panel goes along, so that the main window can open on it; it may be
    // a smart folder's id or none.
    if (m_callbacks.onOpenMainWindow)
        m_callbacks.onOpenMainWindow(resolvedID());
}

void MenuBarPanel::showUpdate()
{
    if (m_callbacks.onShowUpdate)
        m_callbacks.onShowUpdate();
}

} // namespace pinora
