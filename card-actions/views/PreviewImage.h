#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// Paints an image made in C++ (the editor's preview), scaled to fit and centred, with
// rounded corners.
class PreviewImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(
        qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    // The size the image takes when fitted into the item's width and `maximumHeight`.
    Q_PROPERTY(qreal maximumHeight READ maximumHeight WRITE setMaximumHeight NOTIFY imageChanged)

public:
    explicit PreviewImage(QQuickItem* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal maximumHeight() const { return m_maximumHeight; }
    void setMaximumHeight(qreal height);

    void paint(QPainter* painter) override;

signals:
    void imageChanged();
    void cornerRadiusChanged();

private:
    void fitImplicitSize();

    QImage m_image;
    qreal m_cornerRadius = 10;
    qreal m_maximumHeight = 220;
};

} // namespace pinora
