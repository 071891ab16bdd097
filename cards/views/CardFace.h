#pragma once

#include "PictureItem.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// The still parts of a grid card drawn as one picture: the sticker's shadow, paper, tinted
// band and outline, the type badge (its shadow, gradient square and white symbol) and the
// options symbol. Where the scene is painted without a GPU, a frame of a scrolling grid
// then blends one picture a card instead of a dozen layers, and a cell made for a card
// coming into view builds one item instead of a tree of them. Pictures are drawn once per
// look and size and shared by every card that looks the same.
class CardFace : public PictureItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY lookChanged)
    Q_PROPERTY(bool highlighted READ isHighlighted WRITE setHighlighted NOTIFY lookChanged)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY lookChanged)
    Q_PROPERTY(bool showsOptions READ showsOptions WRITE setShowsOptions NOTIFY lookChanged)
    // The options button's own colour, under its symbol (lit while the pointer is on it).
    Q_PROPERTY(QColor optionsTint READ optionsTint WRITE setOptionsTint NOTIFY lookChanged)
    Q_PROPERTY(QColor paper READ paper WRITE setPaper NOTIFY lookChanged)
    Q_PROPERTY(QColor ink READ ink WRITE setInk NOTIFY lookChanged)
    Q_PROPERTY(QColor optionsColor READ optionsColor WRITE setOptionsColor NOTIFY lookChanged)

public:
    explicit CardFace(QQuickItem* parent = nullptr);

    // What one face looks like; the card's size and the pixel ratio complete the key.
    struct Look {
        QColor tint;
        bool highlighted = false;
        QString symbol;
        bool showsOptions = true;
        QColor optionsTint = Qt::transparent;
        QColor paper = Qt::white;
        QColor ink = Qt::black;
        QColor optionsColor = Qt::gray;
        bool operator==(const Look&) const = default;
    };
    // The face of a card of `size` (points) at `ratio` pixels a point; `origin` is where
    // the picture's top-left pixel sits, in points from the card's top-left corner (the
    // shadow reaches past the card).
    using Picture = ItemPicture;
    static Picture render(const Look& look, QSizeF size, qreal ratio);

    // Where the card's parts sit, in points from its top-left corner.
    static constexpr qreal cornerRadius = 20;
    static constexpr qreal bandHeight = 56;
    static QRectF badgeRect() { return {12, 12, 24, 24}; }
    static QRectF optionsRect(qreal cardWidth) { return {cardWidth - 42, 12, 30, 24}; }

    QColor tint() const { return m_look.tint; }
    void setTint(const QColor& tint);
    bool isHighlighted() const { return m_look.highlighted; }
    void setHighlighted(bool highlighted);
    QString symbol() const { return m_look.symbol; }
    void setSymbol(const QString& symbol);
    bool showsOptions() const { return m_look.showsOptions; }
    void setShowsOptions(bool shows);
    QColor optionsTint() const { return m_look.optionsTint; }
    void setOptionsTint(const QColor& tint);
    QColor paper() const { return m_look.paper; }
    void setPaper(const QColor& paper);
    QColor ink() const { return m_look.ink; }
    void setInk(const QColor& ink);
    QColor optionsColor() const { return m_look.optionsColor; }
    void setOptionsColor(const QColor& color);

signals:
    void lookChanged();

protected:
    ItemPicture picture(QSizeF size, qreal ratio) const override;
    // Drawn to the pixel: no smoothing of its edges or text-sized symbols.
    QSGTexture::Filtering filtering() const override { return QSGTexture::Nearest; }

private:
    template <typename T>
    void change(T& field, const T& value);

    Look m_look;
};

} // namespace pinora
