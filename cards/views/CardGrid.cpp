/*
 * Backs the card grid in QML: it owns the list of cards and the cell model over it, and carries
 * out taps, shortcuts, menu actions and sharing. Both models exist only while an environment and a
 * scope are set; rebuild() makes or drops them, while a change from one scope to another reloads
 * the list in place. Actions arrive with a card's id, look the card up again and do nothing when
 * it is gone. The longer ones run as coroutines that hold guarded pointers to the grid and the
 * environment and check them after the wait, before they show a toast or ask for a sync.
 */
#include "CardGrid.h"

#include "CardAssets.h"
#include "CardCellModel.h"
#include "CardCopyFeedback.h"
#include "CardDeletion.h"
#include "CardListModel.h"
#include "CardMove.h"
#include "LeaseWait.h"
#include "CardPlainTextConversion.h"
#include "CardSelection.h"
#include "CardShareActions.h"
#include "CardThumbnailProvider.h"
#include "CardsEnvironment.h"
#include "ClipQueries.h"
#include "ClipTypeDisplay.h"
#include "ColorSwatch.h"
#include "FeatureAdoption.h"
#include "Folder.h"
#include "L10n.h"
#include "Log.h"
#include "ModelContext.h"
#include "SymbolTable.h"

#include <QFileInfo>
#include <QQmlEngine>

#include <QVariantMap>
#include <qcoro/qcorofuture.h>

namespace pinora {

namespace {

// A picture with no file here comes through the card contents, which may bring it from the
// backend; a card gone meanwhile has none.
QCoro::Task<std::optional<QByteArray>> remoteThumbnail(QPointer<CardsEnvironment> environment,
                                                       QUuid clipID)
{
    if (!environment)
        co_return std::nullopt;
    auto fetching =
        CardThumbnailProvider::fetchRemote(environment->context(), environment->assets(), clipID);
    auto bytes = co_await fetching;
    co_return bytes;
}

} // namespace

CardGrid::CardGrid(QObject* parent) : QObject(parent) {}

CardGrid::~CardGrid()
{
    // The cells' model goes before the list it looks through.
    m_cells.reset();
    m_list.reset();
}

void CardGrid::setEnvironment(CardsEnvironment* environment)
{
    if (m_environment == environment)
        return;
    // The old selection may live on after the switch, and its changes must no longer reach this
    // grid.
    if (m_environment && m_environment->selection())
        disconnect(m_environment->selection(), nullptr, this, nullptr);
    m_environment = environment;
    // Picking cards turns reordering off, so a change of the selection's state is passed on as a
    // change of reorderEnabled.
    if (environment && environment->selection())
        connect(environment->selection(), &CardSelection::isActiveChanged, this,
                &CardGrid::reorderEnabledChanged);
    // Handlers of these two signals still find the previous models in cards(); the new ones are
    // announced by cardsChanged from rebuild().
    emit environmentChanged();
    emit reorderEnabledChanged();
    rebuild();
}

void CardGrid::setScope(const std::optional<CardScope>& scope)
{
    if (m_scope == scope)
        return;
    m_scope = scope;
    emit scopeChanged();
    // The rows shown stay until the new scope's are read, so that the grid does not pass
    // through its empty state on the way.
    if (m_list && scope) {
        // Keeps both model objects, so views stay attached and no cardsChanged is sent. Without a
        // list, or when the scope is cleared, rebuild() below does the work instead.
        m_list->loadScope(*scope);
        emit reorderEnabledChanged();
        return;
    }
    emit reorderEnabledChanged();
    rebuild();
}

QVariant CardGrid::scopeValue() const
{
    return m_scope ? QVariant(scopeValue(*m_scope)) : QVariant();
}

void CardGrid::setScopeValue(const QVariant& value)
{
    setScope(scopeFrom(value));
}

// Reads {"folder": id} or {"smart": name}; a value that is no map gives no scope. "folder" wins
// when both keys are there, and a null id under it yields nothing without a look at "smart".
std::optional<CardScope> CardGrid::scopeFrom(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    if (map.contains(QStringLiteral("folder"))) {
        const QUuid id = map.value(QStringLiteral("folder")).toUuid();
        if (!id.isNull())
            return CardScope::folder(id);
    } else if (map.contains(QStringLiteral("smart"))) {
        if (auto smart = smartFolderFromRawValue(map.value(QStringLiteral("smart")).toString()))
            return CardScope::smart(*smart);
    }
    return std::nullopt;
}

// The reverse of scopeFrom(): what this returns can be handed to setScopeValue() to get the same
// scope back.
QVariantMap CardGrid::scopeValue(const CardScope& scope)
{
    if (scope.kind() == CardScope::Kind::folder)
        return {{QStringLiteral("folder"), scope.folderID()}};
    return {{QStringLiteral("smart"), rawValue(scope.smartFolder())}};
}

QString CardGrid::emptyTitleKey(const CardScope& scope)
{
    if (scope.kind() == CardScope::Kind::folder)
        return QStringLiteral("cards.empty.title");
    // Recents is the only smart folder tested for; any other one gets the texts for images, here
    // and in emptyMessageKey().
    return scope.smartFolder() == SmartFolder::recents
               ? QStringLiteral("smartFolder.recents.empty.title")
               : QStringLiteral("smartFolder.images.empty.title");
}

QString CardGrid::emptyMessageKey(const CardScope& scope)
{
    if (scope.kind() == CardScope::Kind::folder)
        return QStringLiteral("cards.empty.detail.mac");
    return scope.smartFolder() == SmartFolder::recents
               ? QStringLiteral("smartFolder.recents.empty.detail")
               : QStringLiteral("smartFolder.images.empty.detail");
}

QAbstractItemModel* CardGrid::cards() const
{
    // Null until both an environment and a scope are set.
    return m_cells.get();
}

int CardGrid::count() const
{
    // The count last announced by recount(), not a live query, so the value read always matches
    // the latest countChanged.
    return m_count;
}

bool CardGrid::isLoading() const
{
    return m_list && m_list->isLoading();
}

bool CardGrid::isFolder() const
{
    return m_scope && m_scope->kind() == CardScope::Kind::folder;
}

QString CardGrid::emptyTitle() const
{
    return m_scope ? emptyTitleKey(*m_scope) : QString();
}

QString CardGrid::emptyMessage() const
{
    return m_scope ? emptyMessageKey(*m_scope) : QString();
}

// Computed from the scope, the selection and the loading state, with nothing stored. Code that
// changes one of these has to emit reorderEnabledChanged, or bindings keep the old answer.
bool CardGrid::reorderEnabled() const
{
    const bool picking =
        m_environment && m_environment->selection() && m_environment->selection()->isActive();
    return isFolder() && !picking && !isLoading();
}

void CardGrid::rebuild()
{
    const bool wasLoading = isLoading();
    // The old models move into locals and live until the end of this method, so a view still holds
    // a valid model when cardsChanged tells it to take the new one.
    auto oldCells = std::move(m_cells);
    auto oldList = std::move(m_list);
    if (m_environment && m_scope) {
        CardThumbnailProvider::installIn(
            qmlEngine(this), m_environment->images(),
            [environment = QPointer<CardsEnvironment>(m_environment)](QUuid clipID) {
                // The loader holds a guarded pointer because it may be called after the
                // environment is gone; remoteThumbnail() then answers with no bytes.
                return remoteThumbnail(environment, clipID);
            });
        m_list = std::make_unique<CardListModel>(m_environment->context());
        // Loading starts before loadingChanged is connected, so a change made during this call is
        // not forwarded. The comparison with wasLoading further down announces it instead.
        m_list->loadScope(*m_scope);
        connect(m_list.get(), &CardListModel::loadingChanged, this, [this] {
            emit loadingChanged();
            emit reorderEnabledChanged();
        });
        m_cells = std::make_unique<CardCellModel>(m_environment->selection(),
                                                  m_environment->copyFeedback());
        m_cells->setSourceModel(m_list.get());
        // Insertions, removals and resets are the changes that can alter the number of rows; moves
        // and data changes leave it alone.
        connect(m_cells.get(), &QAbstractItemModel::rowsInserted, this, &CardGrid::recount);
        connect(m_cells.get(), &QAbstractItemModel::rowsRemoved, this, &CardGrid::recount);
        connect(m_cells.get(), &QAbstractItemModel::modelReset, this, &CardGrid::recount);
    }
    emit cardsChanged();
    if (isLoading() != wasLoading) {
        emit loadingChanged();
        emit reorderEnabledChanged();
    }
    // Catches rows that were there before the connections were made, and brings the count to 0
    // when the models were dropped.
    recount();
}

void CardGrid::recount()
{
    const int now = m_cells ? m_cells->rowCount() : 0;
    // A reset that ends with the same number of rows stays quiet, so bindings on the count do not
    // run for nothing.
    if (now != m_count) {
        m_count = now;
        emit countChanged();
    }
}

QString CardGrid::keyAction(int key, int modifiers)
{
    // The modifiers are left out of this test because tap() takes them itself and decides between
    // copying and picking.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QStringLiteral("tap");
    // Keypad keys carry a modifier of their own, which would spoil the exact comparisons below.
    // Exact means that Shift+F10 opens the menu but Ctrl+Shift+F10 does not.
    const auto mods = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Menu && mods == Qt::NoModifier) ||
        (key == Qt::Key_F10 && mods == Qt::ShiftModifier))
        return QStringLiteral("menu");
    return {};
}

bool CardGrid::swatchLabelIsWhite(const QColor& color, bool dark)
{
    return ColorSwatch::labelIsWhite(color, dark);
}

QList<QUuid> CardGrid::shownIDs() const
{
    QList<QUuid> ids;
    if (!m_list)
        return ids;
    ids.reserve(m_list->rowCount());
    for (int row = 0; row < m_list->rowCount(); ++row)
        ids.append(m_list->idAt(row));
    return ids;
}

// A missing environment, a null id, a failed query and an unknown card all come out as null, so
// callers have one case to test.
std::shared_ptr<ClipCard> CardGrid::listedCard(const QUuid& id) const
{
    if (!m_environment || id.isNull())
        return nullptr;
    auto found = ClipQueries::listedCard(m_environment->context(), id);
    return found ? *found : nullptr;
}

void CardGrid::tap(const QUuid& cardID, int modifiers)
{
    if (!m_environment)
        return;
    CardSelection* selection = m_environment->selection();
    const bool ctrl = Qt::KeyboardModifiers(modifiers).testFlag(Qt::ControlModifier);
    // The pick needs only the id, so the card is looked up just for the copy.
    if (CardCell::tap(ctrl, selection->isActive()) == CardCell::Tap::togglePick) {
        selection->toggle(cardID);
        return;
    }
    copy(listedCard(cardID));
}

void CardGrid::copyShortcut(int row)
{
    // Rows count from 0 and must lie within both the cards shown and the shortcut slots: with 4
    // cards rows 0 to 3 pass, with 30 cards rows 0 to 8.
    if (!m_cells || row < 0 || row >= std::min(m_count, CardCellModel::shortcutSlots))
        return;
    FeatureAdoption::record(FeatureAdoption::Milestone::cardShortcut);
    copy(listedCard(m_cells->fieldsAt(row).id));
}

void CardGrid::copy(const std::shared_ptr<ClipCard>& card)
{
    if (!card || !m_environment)
        return;
    // The feedback shows how the copy went on the card itself. The card comes without its
    // body, which the copy reads off the window's thread.
    auto task = m_environment->copyFeedback()->copy(card);
    // The result is dropped here because the feedback object already shows it. Passing the grid as
    // context ties the callback to the grid's lifetime.
    QCoro::connect(std::move(task), this, [](CardCopyFeedback::CopyResult) {});
}

} // namespace pinora

// ---- the card menu ------------------------------------------------------------------------

namespace pinora {
namespace {

// Gives QML a stable name for an action. The four kinds of sharing share one name, since share()
// is told separately which way to use. The switch has no default, so compilers that check enum
// switches can point out an action added without a name.
QString actionName(ClipCardMenuItems::Action action)
{
    using Action = ClipCardMenuItems::Action;
    switch (action) {
    case Action::divider:
        return QStringLiteral("divider");
    case Action::select:
        return QStringLiteral("select");
    case Action::copyImageText:
        return QStringLiteral("copyImageText");
    case Action::copyAsPlainText:
        return QStringLiteral("copyAsPlainText");
    case Action::edit:
        return QStringLiteral("edit");
    case Action::convertToPlainText:
        return QStringLiteral("convertToPlainText");
    case Action::shareImage:
    case Action::shareFile:
    case Action::shareRichText:
    case Action::shareText:
        return QStringLiteral("share");
    case Action::moveTo:
        return QStringLiteral("moveTo");
    case Action::copyTo:
        return QStringLiteral("copyTo");
    case Action::remove:
        return QStringLiteral("delete");
    }
    return {};
}

QString symbolSource(const QString& symbol)
{
    const auto icon = SymbolTable::icon(symbol);
    // Qt resource paths begin with ":/", so "qrc" in front turns one into a URL that QML can load.
    // A symbol without an icon or a path gives an empty string.
    return icon && !icon->svgPath.isEmpty() ? QStringLiteral("qrc") + icon->svgPath : QString();
}

} // namespace

// Takes the facts from the row the list holds, if it has one, and queries the store only for a
// card that is not in the list. A stored type name that is not recognised counts as "other".
std::optional<CardGrid::MenuFacts> CardGrid::menuFacts(const QUuid& id) const
{
    if (m_list) {
        if (const auto row = m_list->heldRow(id))
            return MenuFacts{row->id, clipTypeFromRawValue(row->type).value_or(ClipType::other),
                             row->preview, row->folderID};
    }
    const auto found = listedCard(id);
    if (!found)
        return std::nullopt;
    return MenuFacts{found->id(), found->type(), found->previewText(), found->folderID()};
}

// Needs a non-null environment; menuEntries() checks that before calling.
ClipCardMenuItems::Card CardGrid::menuCard(const MenuFacts& card) const
{
    ClipCardMenuItems::Card facts;
    facts.type = card.type;
    facts.previewText = card.preview;
    // Only a plain text card's share entry depends on its body. Its preview is the body's
    // start, so a preview that shows text answers it; only a card without one asks the
    // store, which has to read the body to tell.
    if (!hasBinaryContent(facts.type) && facts.type != ClipType::richText) {
        if (card.preview.isEmpty()) {
            const auto empty = ClipQueries::contentIsEmpty(m_environment->context(), card.id);
            // A failed query counts as an empty body, the same as a body found empty.
            facts.contentIsEmpty = !empty || *empty;
        } else {
            facts.contentIsEmpty = false;
        }
    }
    facts.originalIsStored = m_environment->images().exists(card.id, BlobKind::original);
    facts.feedback = m_environment->copyFeedback()->kindForCard(card.id);
    return facts;
}

QVariantList CardGrid::menuEntries(const QUuid& cardID) const
{
    if (!m_environment)
        return {};
    const auto found = menuFacts(cardID);
    if (!found)
        return {};
    QVariantList list;
    for (const ClipCardMenuItems::Entry& entry : ClipCardMenuItems::entries(menuCard(*found))) {
        const bool divider = entry.action == ClipCardMenuItems::Action::divider;
        // A divider keeps the same keys as a real entry, with an empty title, so a delegate can
        // read every entry in one way.
        list.append(QVariantMap{
            {QStringLiteral("action"), actionName(entry.action)},
            {QStringLiteral("title"), divider ? QString() : l10n::text(entry.titleKey)},
            {QStringLiteral("symbol"), entry.symbol},
            {QStringLiteral("symbolSource"), symbolSource(entry.symbol)},
            {QStringLiteral("objectName"), entry.identifier},
            {QStringLiteral("enabled"), entry.isEnabled},
            {QStringLiteral("destructive"), entry.isDestructive},
            {QStringLiteral("divider"), divider},
        });
    }
    return list;
}

QVariantList CardGrid::folderTargets(const QUuid& cardID) const
{
    if (!m_environment)
        return {};
    const auto found = menuFacts(cardID);
    if (!found)
        return {};
    const std::optional<QUuid> current = found->folderID;
    QVariantList list;
    for (const auto& folder : Folder::live(m_environment->context())) {
        // The card's own folder is no target. A card without a folder is offered every live one.
        if (current && folder->id() == *current)
            continue;
        list.append(QVariantMap{{QStringLiteral("id"), folder->id()},
                                {QStringLiteral("name"), folder->name()}});
    }
    return list;
}

void CardGrid::perform(const QUuid& cardID, const QString& action)
{
    if (!m_environment)
        return;
    if (action == QLatin1String("select")) {
        // Picking needs only the id and is done before the lookup, which the copies below depend
        // on.
        m_environment->selection()->toggle(cardID);
        return;
    }
    // Neither copy needs the body here: each reads what it needs where the window goes on.
    const auto found = listedCard(cardID);
    if (!found)
        return;
    // Both copies show their progress and outcome on the card.
    if (action == QLatin1String("copyImageText")) {
        auto task = m_environment->copyFeedback()->copyImageText(found);
        QCoro::connect(std::move(task), this, [](bool) {});
    } else if (action == QLatin1String("copyAsPlainText")) {
        auto task = m_environment->copyFeedback()->copyPlainText(found);
        QCoro::connect(std::move(task), this, [](bool) {});
    }
}

void CardGrid::moveTo(const QUuid& cardID, const QUuid& folderID)
{
    if (!m_environment)
        return;
    const auto found = listedCard(cardID);
    // liveFolder() uses the environment without a check, so the test above has to come first.
    const std::shared_ptr<Folder> target = liveFolder(folderID);
    // A card or folder gone meanwhile is no error worth telling.
    if (!found || found->deletedAt() || !target)
        return;
    // Moving a card to the folder it is in ends here, with no write, no milestone and no toast.
    if (found->folderID() == target->id())
        return;
    FeatureAdoption::record(FeatureAdoption::Milestone::cardMove);
    auto task = moveFound(found, target);
    QCoro::connect(std::move(task), this, [] {});
}

// Takes both objects by value, so the coroutine keeps them alive across the wait; the folder's
// name is still needed for the toast afterwards.
QCoro::Task<void> CardGrid::moveFound(std::shared_ptr<ClipCard> card,
                                      std::shared_ptr<Folder> target)
{
    QPointer<CardGrid> self(this);
    QPointer<CardsEnvironment> environment = m_environment;
    ModelContext& context = environment->context();
    auto moving = userWriteApart<int>(
        nullptr, context,
        [cardID = card->id(), folderID = target->id()](ModelContext& own) -> Result<int> {
            auto cards = ClipQueries::cardsWithoutBodies(own, {cardID});
            if (!cards)
                return cards.error();
            return CardMove::move(*cards, ClipQueries::liveFolder(own, folderID), own,
                                  [](ModelContext& own) { return own.save(); });
        });
    const Result<int> moved = co_await moving;
    // The grid or the environment may be destroyed during the wait. The write is not undone then;
    // only the sync request and the toast are left out.
    if (!self || !environment)
        co_return;
    if (!moved) {
        problem(QStringLiteral("common.saveFailed"));
        co_return;
    }
    environment->requestSync();
    environment->toast()->show(l10n::tr(QStringLiteral("toast.movedTo %@"), target->name()),
                               ToastCenter::Tone::Done);
}

// Unlike moveTo(), this accepts the card's present folder as the target, which makes a second card
// there.
void CardGrid::copyTo(const QUuid& cardID, const QUuid& folderID)
{
    if (!m_environment)
        return;
    const auto found = listedCard(cardID);
    const std::shared_ptr<Folder> target = liveFolder(folderID);
    if (!found || !target)
        return;
    FeatureAdoption::record(FeatureAdoption::Milestone::cardMove);
    auto task = copyIntoFolder(found, target);
    QCoro::connect(std::move(task), this, [] {});
}

QCoro::Task<void> CardGrid::copyIntoFolder(std::shared_ptr<ClipCard> card,
                                           std::shared_ptr<Folder> folder)
{
    QPointer<CardGrid> self(this);
    QPointer<CardsEnvironment> environment = m_environment;
    using Outcome = CardCopyFeedback::FolderCopyResult::Outcome;
    auto copying =
        CardCopyFeedback::copyToFolder(card, folder, environment->context(), environment->assets());
    const CardCopyFeedback::FolderCopyResult result = co_await copying;
    if (!self || !environment)
        co_return;
    // Only a finished copy changed the store, so only that case asks for a sync. The remaining
    // cases differ in the message alone, and notReady takes its wording from the card's type as
    // the copy reported it.
    switch (result.outcome) {
    case Outcome::copied:
        environment->requestSync();
        environment->toast()->show(l10n::tr(QStringLiteral("toast.copiedTo %@"), folder->name()),
                                   ToastCenter::Tone::Done);
        break;
    case Outcome::notReady:
        environment->toast()->show(ClipTypeDisplay::loadingMessage(result.type),
                                   ToastCenter::Tone::Problem);
        break;
    case Outcome::cardGone:
        problem(QStringLiteral("toast.cardMissing"));
        break;
    case Outcome::imageSaveFailed:
        problem(QStringLiteral("share.saveFailed"));
        break;
    case Outcome::saveFailed:
        problem(QStringLiteral("common.saveFailed"));
        break;
    }
}

void CardGrid::deleteCard(const QUuid& cardID)
{
    if (!m_environment)
        return;
    const auto found = listedCard(cardID);
    if (!found)
        return;
    auto task = deleteFound(found);
    QCoro::connect(std::move(task), this, [] {});
}

// Marks the card as deleted through softDelete() and shows a toast only on failure. The sync is
// requested after the delete has succeeded, so a failed one sends nothing.
QCoro::Task<void> CardGrid::deleteFound(std::shared_ptr<ClipCard> card)
{
    QPointer<CardGrid> self(this);
    QPointer<CardsEnvironment> environment = m_environment;
    auto deleting = CardDeletion::softDelete(card, environment->context(), environment->images());
    const Status deleted = co_await deleting;
    if (!self || !environment)
        co_return;
    if (!deleted.ok()) {
        problem(QStringLiteral("common.saveFailed"));
        co_return;
    }
    environment->requestSync();
}

void CardGrid::convertToPlainText(const QUuid& cardID)
{
    if (!m_environment)
        return;
    if (const auto found = listedCard(cardID)) {
        auto task = convert(found);
        QCoro::connect(std::move(task), this, [] {});
    }
}

QCoro::Task<void> CardGrid::convert(std::shared_ptr<ClipCard> card)
{
    using Outcome = CardPlainTextConversion::Outcome;
    QPointer<CardGrid> self(this);
    QPointer<CardsEnvironment> environment = m_environment;
    CardAssets* assets = &environment->assets();
    // The conversion gets a loader instead of the text, so it can fetch deferred text when it
    // needs to. The lambda's own copy of the shared pointer keeps the card alive for that.
    auto converting = CardPlainTextConversion::convert(
        card, environment->context(), [assets, card]() { return assets->loadDeferredText(card); });
    const Outcome outcome = co_await converting;
    if (!self || !environment)
        co_return;
    switch (outcome) {
    case Outcome::converted:
        environment->requestSync();
        // An already plain card shows the same success toast as a converted one, but skips the
        // sync because nothing was written.
        [[fallthrough]];
    case Outcome::alreadyPlain:
        environment->toast()->show(l10n::text(QStringLiteral("toast.convertedToPlainText")),
                                   ToastCenter::Tone::Done);
        break;
    case Outcome::notReady:
        environment->toast()->show(ClipTypeDisplay::loadingMessage(ClipType::richText),
                                   ToastCenter::Tone::Problem);
        break;
    case Outcome::noText:
        problem(QStringLiteral("card.imageText.empty"));
        break;
    case Outcome::cardGone:
        problem(QStringLiteral("toast.cardMissing"));
        break;
    case Outcome::failed:
        problem(QStringLiteral("common.saveFailed"));
        break;
    }
}

// Requires an environment; the callers test for one before they come here.
std::shared_ptr<Folder> CardGrid::liveFolder(const QUuid& id) const
{
    return ClipQueries::liveFolder(m_environment->context(), id);
}

// Takes a text key, not finished text, and says nothing when the environment is gone.
void CardGrid::problem(const QString& key) const
{
    if (m_environment)
        m_environment->toast()->show(l10n::text(key), ToastCenter::Tone::Problem);
}

// ---- sharing ------------------------------------------------------------------------------

void CardGrid::share(const QUuid& cardID, const QString& how)
{
    const auto way = CardShareActions::wayNamed(how);
    // The share reads the body where the window does not wait on it.
    const auto found = listedCard(cardID);
    if (!m_environment || !way || !found)
        return;
    const CardShareActions::Services services{
        m_environment->copyFeedback(), m_environment->pasteboard(), m_environment->shareRoot()};
    auto sharing = CardShareActions::share(found, *way, services);
    QCoro::connect(std::move(sharing), this, [this](const CardShareActions::Outcome& outcome) {
        // A share that ends in a file is not finished yet: exportReady passes on the file and a
        // suggested name, and exportShare() later puts it in its place. Otherwise a problem gets a
        // toast, unless the card shows it already.
        if (outcome.exportFile)
            emit exportReady(*outcome.exportFile, QFileInfo(*outcome.exportFile).fileName());
        else if (!outcome.problem.isEmpty() && !outcome.shownOnCard)
            problem(outcome.problem);
    });
}

void CardGrid::noteMenuShown(bool shown) const
{
    qCInfo(log::app(), shown ? "card menu opened" : "card menu closed");
}

// Meant to be called up to twice. With replace false, a taken name leads to exportWouldReplace,
// which carries the same file and place, so the caller can ask and call again with replace true.
void CardGrid::exportShare(const QString& shareFile, const QUrl& destination, const QUrl& folder,
                           bool replace)
{
    using CardShareActions::Existing;
    auto exporting = CardShareActions::exportToPlace(shareFile, destination, folder,
                                                     replace ? Existing::replace : Existing::keep);
    QCoro::connect(std::move(exporting), this,
                   [this, shareFile, destination, folder](const QString& failure) {
                       // This failure is a question to the user, not an error, so it is singled
                       // out before the general case. An empty string means success and stays
                       // silent.
                       if (failure == QLatin1String(CardShareActions::existsProblem))
                           emit exportWouldReplace(
                               shareFile, destination, folder,
                               CardShareActions::destinationName(destination, folder));
                       else if (!failure.isEmpty())
                           problem(failure);
                   });
}

} // namespace pinora
