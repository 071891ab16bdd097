#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace pinora {

// The drag-reorder state of one card grid. While a card is dragged over the others the
// grid shows a preview of the new order (a list of ids held in memory) and dims the
// dragged card; the order is stored once, when the card is dropped on this grid.
//
// Several grids may each hold a state (the main window and the tray panel); only the grid
// where the latest drag began owns it, and only the owner previews and stores. A drag that
// ends anywhere else, or is cancelled, stores nothing: the drag source tells its state
// how the drag ended (`end`), so no order is ever stored that the user did not drop.
class CardDragState : public QObject {
    Q_OBJECT
    // The dragged card's id text while it is drawn dimmed, else empty.
    Q_PROPERTY(QString dimmedID READ dimmedIDText NOTIFY dimmedIDChanged)
    Q_PROPERTY(bool previewing READ previewing NOTIFY previewOrderChanged)
public:
    // A grid that goes away during a drag takes its state along: nothing is stored.
    explicit CardDragState(QObject* parent = nullptr);

    // A drag of this card starts in this grid. Restarting the same card's drag in the
    // same grid keeps its preview.
    void begin(const QUuid& cardID);
    // The dragged card takes the place of `over` among the cards as shown; unchanged when
    // that cannot be worked out (either card not shown, or the same card).
    void preview(const QUuid& over, const QList<QUuid>& shown);
    // The order to show: by first place in the preview, cards the preview does not know
    // after them in their given order.
    QList<QUuid> arranged(const QList<QUuid>& ids) const;
    // The preview as one row move on `ids` (the grid's rows in stored order): the dragged
    // card's row and the row it ends at, right after the card the preview puts before
    // it, which is where the drop stores it; every other card keeps its order. Nothing
    // without a preview that moves it. A grid shows the preview by moving that one row.
    std::optional<std::pair<qsizetype, qsizetype>> previewMove(const QList<QUuid>& ids) const;

    void reset();

    // The card was dropped here and its order waits to be stored: the preview stays shown
    // and the card is no longer dimmed, and the end of the drag lets nothing go until
    // `reset` has finished the drop.
    void hold();
    bool isHeld() const { return m_held; }

    // The drag this grid started is over, however it ended: dropped on one of this
    // grid's targets (held or already stored by the drop), dropped elsewhere, or
    // cancelled. Whatever is left of a drag that was not dropped here is let go, and
    // nothing is stored.
    void end();

    bool ownsDrag() const;
    std::optional<QUuid> startedID() const { return m_startedID; }
    std::optional<QUuid> dimmedID() const { return m_dimmedID; }
    std::optional<QList<QUuid>> previewOrder() const { return m_previewOrder; }
    bool previewing() const { return m_previewOrder.has_value(); }
    QString dimmedIDText() const;

    // The state that began the latest drag in this process, if it still exists.
    static CardDragState* current();

signals:
    void dimmedIDChanged();
    void previewOrderChanged();

private:
    void setDimmedID(const std::optional<QUuid>& id);
    void setPreviewOrder(const std::optional<QList<QUuid>>& order);

    std::optional<QUuid> m_startedID;
    std::optional<QUuid> m_dimmedID;
    std::optional<QList<QUuid>> m_previewOrder;
    bool m_held = false;
};

} // namespace pinora
