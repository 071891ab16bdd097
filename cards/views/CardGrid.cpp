#include "CardGrid.h"

#include "CardCellModel.h"
#include "CardCopyFeedback.h"
#include "CardListModel.h"
#include "CardSelection.h"
#include "CardThumbnailProvider.h"
#include "CardsEnvironment.h"
#include "ClipQueries.h"
#include "ColorSwatch.h"
#include "FeatureAdoption.h"
#include "L10n.h"

#include <QQmlEngine>
#include <QVariantMap>

namespace pinora {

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
    if (m_environment && m_environment->selection())
        disconnect(m_environment->selection(), nullptr, this, nullptr);
    m_environment = environment;
    if (environment && environment->selection())
        connect(environment->selection(), &CardSelection::isActiveChanged, this,
                &CardGrid::reorderEnabledChanged);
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
    return m_cells.get();
}

int CardGrid::count() const
{
    return m_count;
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

bool CardGrid::reorderEnabled() const
{
    const bool picking =
        m_environment && m_environment->selection() && m_environment->selection()->isActive();
    return isFolder() && !picking;
}

void CardGrid::rebuild()
{
    auto oldCells = std::move(m_cells);
    auto oldList = std::move(m_list);
    if (m_environment && m_scope) {
        CardThumbnailProvider::installIn(qmlEngine(this), m_environment->images());
        m_list = std::make_unique<CardListModel>(m_environment->context());
        m_list->setScope(*m_scope);
        m_cells = std::make_unique<CardCellModel>(m_environment->selection(),
                                                  m_environment->copyFeedback());
        m_cells->setSourceModel(m_list.get());
        const auto recount = [this] {
            const int now = m_cells ? m_cells->rowCount() : 0;
            if (now != m_count) {
                m_count = now;
                emit countChanged();
            }
        };
        connect(m_cells.get(), &QAbstractItemModel::rowsInserted, this, recount);
        connect(m_cells.get(), &QAbstractItemModel::rowsRemoved, this, recount);
        connect(m_cells.get(), &QAbstractItemModel::modelReset, this, recount);
    }
    emit cardsChanged();
    const int now = m_cells ? m_cells->rowCount() : 0;
    if (now != m_count) {
        m_count = now;
        emit countChanged();
    }
}

bool CardGrid::swatchLabelIsWhite(const QColor& color, bool dark)
{
    return ColorSwatch::contrastColor(color, ColorSwatch::paper(dark)) ==
           ColorSwatch::LabelColor::white;
}

std::shared_ptr<ClipCard> CardGrid::card(const QUuid& id) const
{
    if (!m_environment || id.isNull())
        return nullptr;
    auto found = ClipQueries::card(m_environment->context(), id);
    if (!found)
        return nullptr;
    return *found;
}

void CardGrid::tap(const QUuid& cardID, int modifiers)
{
    if (!m_environment)
        return;
    CardSelection* selection = m_environment->selection();
    const bool ctrl = Qt::KeyboardModifiers(modifiers).testFlag(Qt::ControlModifier);
    if (CardCell::tap(ctrl, selection->isActive()) == CardCell::Tap::togglePick) {
        selection->toggle(cardID);
        return;
    }
    copy(card(cardID));
}

void CardGrid::copyShortcut(int row)
{
    if (!m_cells || row < 0 || row >= std::min(m_count, CardCellModel::shortcutSlots))
        return;
    FeatureAdoption::record(FeatureAdoption::Milestone::cardShortcut);
    copy(card(m_cells->fieldsAt(row).id));
}

void CardGrid::copy(const std::shared_ptr<ClipCard>& card)
{
    if (!card || !m_environment)
        return;
    // The feedback shows how the copy went on the card itself.
    auto task = m_environment->copyFeedback()->copy(card);
    QCoro::connect(std::move(task), this, [](CardCopyFeedback::CopyResult) {});
}

} // namespace pinora
