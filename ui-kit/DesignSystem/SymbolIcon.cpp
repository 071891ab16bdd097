#include "SymbolIcon.h"

#include "SymbolTable.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <cmath>

namespace pinora {
namespace {

// The glyph as a mask: drawn black, then every covered pixel takes the colour.
QImage renderMask(const SymbolTable::Icon& icon, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!icon.svgPath.isEmpty()) {
        QSvgRenderer renderer(icon.svgPath);
        if (renderer.isValid()) {
            const QSizeF natural = renderer.defaultSize();
            QSizeF fitted = natural.scaled(QSizeF(size), Qt::KeepAspectRatio);
            const QRectF target((size.width() - fitted.width()) / 2,
                                (size.height() - fitted.height()) / 2, fitted.width(),
                                fitted.height());
            renderer.render(&painter, target);
            return image;
        }
    }
    if (!icon.themeName.isEmpty()) {
        const QIcon themed = QIcon::fromTheme(icon.themeName);
        if (!themed.isNull())
            themed.paint(&painter, QRect(QPoint(0, 0), size));
    }
    return image;
}

} // namespace

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SymbolIcon::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

void SymbolIcon::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

bool SymbolIcon::known() const
{
    return SymbolTable::icon(m_name).has_value();
}

void SymbolIcon::paint(QPainter* painter)
{
    const auto icon = SymbolTable::icon(m_name);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (!icon || pixels.isEmpty())
        return;
    QImage mask = renderMask(*icon, pixels);
    // Theme icons keep their own colours; only our line set is tinted.
    if (!icon->svgPath.isEmpty()) {
        QPainter tint(&mask);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), m_color);
    }
    mask.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0, 0), mask);
}

} // namespace pinora
