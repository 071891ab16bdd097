#pragma once

#include "ContentDrop.h"
#include "ContentDropOutline.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QMimeData;

namespace pinora {

// A surface that takes content dropped from other programs (images, files, links, text,
// colours) and hands it to its owner through `drop`. While such a drop hovers over it,
// it shows its outline. Drags of the program's own cards are refused, so a reorder never
// turns into a capture.
//
// The drop's data is copied out while the drop is delivered, since an X11 drop's data
// is gone once the drop returns; the owner reads the delivered providers at leisure.
//
// Card cells and the grid inside the surface take their own drops for reordering; they
// find the surface around them with `enclosing` and hand outside drops to it, so outside
// content lands the same way wherever it is released.
class ContentDropTarget : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isEnabled READ isDropEnabled WRITE setDropEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(pinora::ContentDropOutline* outline READ outline CONSTANT)
    Q_PROPERTY(bool targeted READ isTargeted NOTIFY targetedChanged)
public:
    using Outline = ContentDropOutline;

    explicit ContentDropTarget(QQuickItem* parent = nullptr);

    bool isDropEnabled() const { return m_enabled; }
    void setDropEnabled(bool enabled);
    ContentDropOutline* outline() { return &m_outline; }
    bool isTargeted() const { return m_targeted; }

    // The nearest content drop target among the item's ancestors, or none.
    static ContentDropTarget* enclosing(const QQuickItem* item);

    // Whether an outside drop of these formats may land here: the target is enabled, the
    // drop is no card drag and it offers an accepted type.
    bool mayTake(const QMimeData* mimeData) const;

    // Switches the highlight and tells `targetedChange`, also when nothing changes.
    void setTargeted(bool targeted);

    // Accepts a drop event with the copy operation where the source allows it.
    static void acceptAsCopy(QDropEvent* event);

    // Delivers a released drop: the highlight goes off, the drop's accepted providers are
    // handed to `drop`. False, with nothing delivered, when it offers none.
    bool take(const QMimeData* mimeData);

signals:
    void isEnabledChanged();
    void targetedChanged();
    // Told on every switch of the highlight, also when it keeps its value.
    void targetedChange(bool targeted);
    // One drop of outside content, with at least one provider.
    void drop(pinora::ContentDrop* content);

protected:
    void componentComplete() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createHighlight();

    bool m_enabled = true;
    bool m_targeted = false;
    ContentDropOutline m_outline;
    QPointer<QQuickItem> m_highlight;
};

} // namespace pinora
