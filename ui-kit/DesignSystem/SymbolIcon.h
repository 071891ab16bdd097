#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// A symbol of the views, drawn in one colour and scaled to fit (aspect ratio kept).
// Decorative: hidden from accessibility unless the view gives it a name.
class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Whether the table knows the name (an unknown name draws nothing).
    Q_PROPERTY(bool known READ known NOTIFY nameChanged)

public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool known() const;

    void paint(QPainter* painter) override;

    // The symbol `name` drawn in `color` at `pixels`, read from its file once per size and
    // colour; a null image for a name the table does not know.
    static QImage picture(const QString& name, QSize pixels, const QColor& color);

signals:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    QColor m_color = Qt::black;
};

} // namespace pinora
