/*
 * Takes a card drag within one grid from its start to the stored order. Starting a drag sets the
 * shared drag state and builds the data it carries, entering cells changes the previewed order,
 * and a drop either resets the state or holds it and hands the previewed order to a coroutine that
 * writes it. Between hold and reset no new drag can begin and the preview stays up. The outcome
 * leaves through signals once the write is over.
 */
#include "CardReorderController.h"

#include "CardDragOut.h"
#include "CardReorder.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "ImageStore.h"
#include "LeaseWait.h"
#include "Log.h"
#include "ModelContext.h"
#include "ShareExports.h"

namespace pinora {

CardReorderController::CardReorderController(ModelContext& context, ShownIDs shown, QObject* parent)
    : QObject(parent), m_context(context), m_shown(std::move(shown))
{
}

void CardReorderController::setFolder(const std::optional<QUuid>& folderID)
{
    // Enabled depends on the folder and the allowed flag together, so the signal goes out only
    // when the combination flips: going from one folder to another while allowed emits nothing.
    const bool was = isEnabled();
    m_folderID = folderID;
    if (was != isEnabled())
        emit enabledChanged();
}

void CardReorderController::setAllowed(bool allowed)
{
    const bool was = isEnabled();
    m_allowed = allowed;
    if (was != isEnabled())
        emit enabledChanged();
}

std::unique_ptr<CardDragMimeData> CardReorderController::beginDrag(const QUuid& cardID)
{
    if (!isEnabled() || m_drag.isHeld())
        return nullptr;
    // The body stays in the store: it may be many megabytes, and the drag reads it on the
    // pool once it has started.
    FetchDescriptor<ClipCard> byID;
    // A card marked deleted is not found here, so no drag starts for it.
    byID.predicate = CardKey::id == cardID && CardKey::deletedAt.isNull();
    byID.limit = 1;
    byID.propertiesToFetch = ClipQueries::propertiesWithoutBody();
    const auto fetched = m_context.fetch(byID);
    if (!fetched || fetched->isEmpty())
        return nullptr;
    // The drag state is set only once the card is known to exist; the early returns above leave it
    // untouched.
    m_drag.begin(cardID);
    const ImageStore& images = m_images ? *m_images : ImageStore::shared();
    const QString root = m_exportRoot.isEmpty() ? ShareExports::root() : m_exportRoot;
    return CardDragOut::mimeDataReadingBody(fetched->first(), images, root);
}

void CardReorderController::endDrag()
{
    m_drag.end();
}

QList<QUuid> CardReorderController::shownOrder() const
{
    return m_drag.arranged(m_shown ? m_shown() : QList<QUuid>());
}

void CardReorderController::enteredCard(const QUuid& cardID)
{
    // The dragged card's own cell is passed over, as it gives no new place to preview.
    if (m_drag.ownsDrag() && m_drag.startedID() && m_drag.startedID() != cardID)
        m_drag.preview(cardID, shownOrder());
}

bool CardReorderController::dropOnCard()
{
    complete();
    return true;
}

bool CardReorderController::dropOnGrid()
{
    if (!m_drag.ownsDrag() || !m_drag.startedID())
        return false;
    complete();
    return true;
}

void CardReorderController::complete()
{
    if (!m_folderID || !m_drag.ownsDrag() || !m_drag.startedID() || !m_drag.previewing() ||
        m_drag.isHeld()) {
        // A held state belongs to an earlier drop whose write is still running; resetting it here
        // would take that drop's preview away too early.
        if (!m_drag.isHeld())
            m_drag.reset();
        return;
    }
    m_drag.hold();
    store(this, *m_folderID);
}

QCoro::Task<void> CardReorderController::store(QPointer<CardReorderController> self, QUuid folderID)
{
    // The write takes the drop by value: it runs on a connection of its own, and the
    // preview stays shown until the saved order has reached the grid's rows.
    const QUuid moved = *self->m_drag.startedID();
    // Both values are read without a check because complete() has just made sure of a started card
    // and a preview.
    const QList<QUuid> order = *self->m_drag.previewOrder();
    auto writing = userWriteApart<bool>(
        self.data(), self->m_context, [moved, order, folderID](ModelContext& own) {
            return CardReorder::commit(moved, order, folderID, own);
        });
    const Result<bool> stored = co_await writing;
    // The controller may have been destroyed during the wait; nothing of it may be touched then.
    if (!self)
        co_return;
    // The reset comes before the signals, so their receivers find the preview gone.
    self->m_drag.reset();
    emit self->storingFinished();
    if (!stored) {
        qCWarning(log::store()).noquote() << "card order not stored:" << stored.error().message;
        emit self->reorderFailed(stored.error().message);
    } else if (*stored) {
        qCInfo(log::store(), "card order stored");
        emit self->reordered();
    }
}

} // namespace pinora
