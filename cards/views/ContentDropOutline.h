#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// How a content drop target marks itself while outside content hovers over it: a rounded
// rectangle inset from the target's edges, filled, with its border drawn inside its edge.
// Each surface sets its own; the values here are the main window's board.
class ContentDropOutline : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ContentDropOutline)
    QML_UNCREATABLE("ContentDropOutline is set through a ContentDropTarget's outline")
    Q_PROPERTY(QColor stroke MEMBER m_stroke NOTIFY changed)
    Q_PROPERTY(QColor fill MEMBER m_fill NOTIFY changed)
    Q_PROPERTY(qreal lineWidth MEMBER m_lineWidth NOTIFY changed)
    Q_PROPERTY(qreal cornerRadius MEMBER m_cornerRadius NOTIFY changed)
    Q_PROPERTY(qreal inset MEMBER m_inset NOTIFY changed)
public:
    using QObject::QObject;

    QColor stroke() const { return m_stroke; }
    QColor fill() const { return m_fill; }
    qreal lineWidth() const { return m_lineWidth; }
    qreal cornerRadius() const { return m_cornerRadius; }
    qreal inset() const { return m_inset; }

signals:
    void changed();

private:
    QColor m_stroke = QColor::fromRgbF(1, 1, 1, 0.9f);
    QColor m_fill = QColor::fromRgbF(1, 1, 1, 0.12f);
    qreal m_lineWidth = 3;
    qreal m_cornerRadius = 18;
    qreal m_inset = 8;
};

} // namespace pinora
