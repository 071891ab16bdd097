#include "CardReorderController.h"

#include "CardDragOut.h"
#include "ClipCard.h"
#include "ImageStore.h"
#include "ModelContext.h"
#include "ShareExports.h"

namespace pinora {

CardReorderController::CardReorderController(ModelContext& context, ShownIDs shown, QObject* parent)
    : QObject(parent), m_context(context), m_shown(std::move(shown))
{
}

void CardReorderController::setFolder(const std::optional<QUuid>& folderID)
{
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
    if (!isEnabled())
        return nullptr;
    // Every field the drag may offer is read now, so the drag keeps nothing of the card.
    FetchDescriptor<ClipCard> byID;
    byID.predicate = CardKey::id == cardID && CardKey::deletedAt.isNull();
    byID.limit = 1;
    const auto fetched = m_context.fetch(byID);
    if (!fetched || fetched->isEmpty())
        return nullptr;
    m_drag.begin(cardID);
    const ImageStore& images = m_images ? *m_images : ImageStore::shared();
    const QString root = m_exportRoot.isEmpty() ? ShareExports::root() : m_exportRoot;
    return CardDragOut::mimeData(*fetched->first(), images, root);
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
    if (m_drag.ownsDrag() && m_drag.startedID() && m_drag.startedID() != cardID)
        m_drag.preview(cardID, shownOrder());
}

bool CardReorderController::dropOnCard()
{
    complete();
    m_drag.reset();
    return true;
}

bool CardReorderController::dropOnGrid()
{
    if (!m_drag.ownsDrag() || !m_drag.startedID())
        return false;
    complete();
    m_drag.reset();
    return true;
}

void CardReorderController::complete()
{
    if (!m_folderID)
        return;
    const Result<bool> stored = m_drag.commit(*m_folderID, m_context);
    if (!stored)
        emit reorderFailed(stored.error().message);
    else if (*stored)
        emit reordered();
}

} // namespace pinora
