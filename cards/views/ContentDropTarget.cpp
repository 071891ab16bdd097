/*
 * Accepts drags of outside content, marks the surface while one hovers and turns a release into
 * one drop signal. Enter, move and drop events are each checked anew with mayTake(); take() then
 * copies the data, emits drop and schedules the ContentDrop for deletion. Items inside the surface
 * can find it with enclosing() and use the same public methods for drops they receive themselves.
 */
#include "ContentDropTarget.h"

#include "ContentDropTypes.h"

#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>

namespace pinora {
// Outside content is copied in, never moved: the source keeps what it offered.
void ContentDropTarget::acceptAsCopy(QDropEvent* event)
{
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else
        event->setDropAction(event->proposedAction());
    event->accept();
}

ContentDropTarget::ContentDropTarget(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemAcceptsDrops, true);
}

void ContentDropTarget::setDropEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit isEnabledChanged();
}

ContentDropTarget* ContentDropTarget::enclosing(const QQuickItem* item)
{
    // Starts at the parent, so a target passed in finds the one around it, not itself.
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        if (auto* target = qobject_cast<ContentDropTarget*>(up))
            return target;
    }
    return nullptr;
}

bool ContentDropTarget::mayTake(const QMimeData* mimeData) const
{
    // Looks at format names only, so a drop that passes here may still yield no provider in
    // take().
    return m_enabled && mimeData && !ContentDropTypes::carriesCard(mimeData) &&
           ContentDropTypes::accepts(mimeData->formats());
}

void ContentDropTarget::setTargeted(bool targeted)
{
    if (m_targeted != targeted) {
        m_targeted = targeted;
        emit targetedChanged();
    }
    emit targetedChange(targeted);
}

bool ContentDropTarget::take(const QMimeData* mimeData)
{
    // Goes off before drop is emitted, and also when nothing is delivered, so the highlight does
    // not outlast the release.
    setTargeted(false);
    if (!mimeData)
        return false;
    DropItemProviders providers =
        ContentDropTypes::acceptedProviders(ContentDropTypes::snapshot(*mimeData));
    if (providers.isEmpty())
        return false;
    auto* content = new ContentDrop(std::move(providers), this);
    emit drop(content);
    // The owner has taken its copy of the providers by now.
    content->deleteLater();
    return true;
}

void ContentDropTarget::componentComplete()
{
    QQuickItem::componentComplete();
    createHighlight();
}

void ContentDropTarget::createHighlight()
{
    // An item made outside QML has no engine and goes without an outline; the m_highlight check
    // keeps a second call from making another.
    QQmlEngine* engine = qmlEngine(this);
    if (!engine || m_highlight)
        return;
    QQmlComponent component(engine,
                            QUrl(QStringLiteral("qrc:/qt/qml/Pinora/Cards/DropOutlineView.qml")));
    QObject* made = component.createWithInitialProperties(
        {{QStringLiteral("target"), QVariant::fromValue(this)}}, qmlContext(this));
    m_highlight = qobject_cast<QQuickItem*>(made);
    if (!m_highlight) {
        qWarning() << "drop outline not made:" << component.errorString();
        delete made;
        return;
    }
    // The created object belongs to the caller; the parent ties its life to this target.
    m_highlight->setParent(this);
}

void ContentDropTarget::dragEnterEvent(QDragEnterEvent* event)
{
    if (!mayTake(event->mimeData())) {
        event->ignore();
        return;
    }
    acceptAsCopy(event);
    setTargeted(true);
}

void ContentDropTarget::dragMoveEvent(QDragMoveEvent* event)
{
    // The target can be disabled while a drag is over it, so a move may have to take the highlight
    // back.
    if (!mayTake(event->mimeData())) {
        event->ignore();
        if (m_targeted)
            setTargeted(false);
        return;
    }
    acceptAsCopy(event);
}

void ContentDropTarget::dragLeaveEvent(QDragLeaveEvent*)
{
    setTargeted(false);
}

void ContentDropTarget::dropEvent(QDropEvent* event)
{
    if (!mayTake(event->mimeData())) {
        setTargeted(false);
        event->ignore();
        return;
    }
    if (take(event->mimeData()))
        acceptAsCopy(event);
    else
        event->ignore();
}

} // namespace pinora
