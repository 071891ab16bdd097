#include "SymbolIcon.h"

#include "SymbolTable.h"

#include <QCache>
#include <QMutex>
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
    QSvgRenderer renderer(icon.svgPath);
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    const QSizeF fitted = QSizeF(renderer.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2,
                        fitted.width(), fitted.height());
    renderer.render(&painter, target);
    return image;
}

// Symbols already drawn; painted items may paint on the scene graph's render thread.
QMutex drawnLock;
QCache<QString, QImage>& drawnSymbols()
{
    static QCache<QString, QImage> drawn(256);
    return drawn;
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

QImage SymbolIcon::picture(const QString& name, QSize pixels, const QColor& color)
{
    const auto icon = SymbolTable::icon(name);
    if (!icon || pixels.isEmpty())
        return {};
    // A grid repaints the same few symbols in every cell it makes: each is read from its
    // file and drawn once per size and colour.
    const QString key = QStringLiteral("%1|%2x%3|%4")
                            .arg(name)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.rgba64(), 0, 16);
    QMutexLocker locked(&drawnLock);
    if (const QImage* drawn = drawnSymbols().object(key))
        return *drawn;
    QImage mask = renderMask(*icon, pixels);
    {
        QPainter tint(&mask);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), color);
    }
    drawnSymbols().insert(key, new QImage(mask));
    return mask;
}

void SymbolIcon::paint(QPainter* painter)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    QImage drawn = picture(m_name, pixels, m_color);
    if (drawn.isNull())
        return;
    drawn.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0, 0), drawn);
}

} // namespace pinora
