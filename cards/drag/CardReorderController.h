#pragma once

#include "CardDragMimeData.h"
#include "CardDragState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class ImageStore;
class ModelContext;

// What the drag and drop items of one card grid call: the grid's drag state, the folder it
// shows and the store it writes to. The cells start drags and take drops on cards; the
// grid's background takes drops between them. One drop on this grid stores the previewed
// order in one write; `reordered` and `reorderFailed` tell the grid how it went, so it can
// ask for a sync or show the failure. The write waits for the store's "write" lease with
// the event loop running (another process may hold it for a second), the preview shown
// meanwhile; no new drag starts here until it is stored.
class CardReorderController : public QObject {
    Q_OBJECT
    Q_PROPERTY(pinora::CardDragState* drag READ drag CONSTANT)
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY enabledChanged)
public:
    // The card ids the grid shows, in the stored order of its folder.
    using ShownIDs = std::function<QList<QUuid>()>;

    CardReorderController(ModelContext& context, ShownIDs shown, QObject* parent = nullptr);

    CardDragState* drag() { return &m_drag; }

    // The folder whose cards the grid shows; none for a smart folder, where the order is
    // not the user's to change. `allowed` is off while something else has the cards (a
    // multi-pick selection).
    void setFolder(const std::optional<QUuid>& folderID);
    void setAllowed(bool allowed);
    bool isEnabled() const { return m_folderID.has_value() && m_allowed; }

    // Where exported files and original blobs are found for drags out of the program.
    void setExportRoot(const QString& root) { m_exportRoot = root; }
    void setImages(const ImageStore* images) { m_images = images; }

    // A cell's drag starts: what the drag carries, or nothing when reordering is off, the
    // last drop is still being stored or the card is no longer stored.
    std::unique_ptr<CardDragMimeData> beginDrag(const QUuid& cardID);
    // The drag started here is over, however it ended.
    void endDrag();

    // The cards as the grid shows them now: the stored order with the preview applied.
    QList<QUuid> shownOrder() const;

    // An internal drag entered the cell of `cardID`.
    void enteredCard(const QUuid& cardID);
    // An internal drag was released over a card cell, or over the grid's background.
    // True when the drop was taken (a background takes only drags that began here).
    bool dropOnCard();
    bool dropOnGrid();
    // Whether a drop is waiting for the store.
    bool isStoring() const { return m_drag.isHeld(); }

signals:
    void enabledChanged();
    void reordered();
    void reorderFailed(const QString& message);
    // A drop was stored, or failed to be: the preview is gone.
    void storingFinished();

private:
    void complete();
    static QCoro::Task<void> store(QPointer<CardReorderController> self, QUuid folderID);

    ModelContext& m_context;
    ShownIDs m_shown;
    CardDragState m_drag;
    std::optional<QUuid> m_folderID;
    bool m_allowed = true;
    QString m_exportRoot;
    const ImageStore* m_images = nullptr;
};

} // namespace pinora
