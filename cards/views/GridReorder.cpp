/*
 * Keeps a reorder controller and a preview model in step with a CardGrid. A changed environment,
 * card model or scope goes to rebuild(), which replaces both objects; a change of whether
 * reordering is enabled goes to follow(), which updates the controller in place. Both objects
 * exist only while the grid has an environment and a card model; otherwise cards() is null.
 */
#include "GridReorder.h"

#include "CardGrid.h"
#include "CardsEnvironment.h"
#include "FeatureAdoption.h"
#include "L10n.h"
#include "ToastCenter.h"

namespace pinora {

GridReorder::GridReorder(QObject* parent) : QObject(parent) {}

GridReorder::~GridReorder() = default;

void GridReorder::setGrid(CardGrid* grid)
{
    if (m_grid == grid)
        return;
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
    m_grid = grid;
    if (m_grid) {
        connect(m_grid, &CardGrid::environmentChanged, this, &GridReorder::rebuild);
        connect(m_grid, &CardGrid::cardsChanged, this, &GridReorder::rebuild);
        // The grid keeps its rows while another scope's are read: a drag begun in the old
        // scope goes with it, as it does when the grid is built anew.
        connect(m_grid, &CardGrid::scopeChanged, this, &GridReorder::rebuild);
        connect(m_grid, &CardGrid::reorderEnabledChanged, this, &GridReorder::follow);
    }
    emit gridChanged();
    rebuild();
}

QAbstractItemModel* GridReorder::cards() const
{
    return m_preview ? static_cast<QAbstractItemModel*>(m_preview.get()) : nullptr;
}

void GridReorder::rebuild()
{
    // The old controller goes with its drag: a grid rebuilt mid-drag stores nothing.
    auto oldPreview = std::move(m_preview);
    // Both old objects live until this function returns, so listeners of controllerChanged can
    // switch to the new ones first.
    auto oldController = std::move(m_controller);
    CardsEnvironment* environment = m_grid ? m_grid->environment() : nullptr;
    if (environment && m_grid->cards()) {
        QPointer<CardGrid> grid = m_grid;
        // Holds the grid through a QPointer, so it gives an empty list once the grid is gone.
        const auto rows = [grid] { return grid ? grid->shownIDs() : QList<QUuid>(); };
        m_controller = std::make_unique<CardReorderController>(environment->context(), rows);
        m_controller->setImages(&environment->images());
        m_controller->setExportRoot(environment->shareRoot());
        // The environment is the context object here, so the connection ends with it and the
        // captured pointer is not used afterwards.
        connect(m_controller.get(), &CardReorderController::reordered, environment, [environment] {
            FeatureAdoption::record(FeatureAdoption::Milestone::reorder);
            environment->requestSync();
        });
        connect(m_controller.get(), &CardReorderController::reorderFailed, environment,
                [environment] {
                    environment->toast()->show(l10n::text(QStringLiteral("common.saveFailed")),
                                               ToastCenter::Tone::Problem);
                });
        m_preview = std::make_unique<CardPreviewModel>(m_controller->drag(), rows);
        m_preview->setSourceModel(m_grid->cards());
        // Runs before controllerChanged, so the folder and the permission are already set when
        // listeners see the controller.
        follow();
    }
    emit controllerChanged();
}

void GridReorder::follow()
{
    if (!m_controller || !m_grid)
        return;
    const auto scope = m_grid->scope();
    // A scope that is not a folder, or no scope at all, gives the controller no folder.
    m_controller->setFolder(scope && scope->kind() == CardScope::Kind::folder
                                ? std::optional<QUuid>(scope->folderID())
                                : std::nullopt);
    m_controller->setAllowed(m_grid->reorderEnabled());
}

} // namespace pinora
