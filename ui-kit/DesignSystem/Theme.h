#pragma once

#include "AppearanceSource.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace pinora {

// The one theme of the program's views: the brand colours resolved for the current
// appearance, the system colours, the fonts of the text styles and the motion setting.
// Dark appearance, reduced motion and text scaling come from the desktop (the settings
// portal); with no stated colour scheme the widget palette decides.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(qreal textScale READ textScale NOTIFY fontsChanged)

    Q_PROPERTY(QColor catFur READ catFur CONSTANT)
    Q_PROPERTY(QColor onCatFur READ onCatFur CONSTANT)
    Q_PROPERTY(QColor catInk READ catInk NOTIFY appearanceChanged)
    Q_PROPERTY(QColor stickerPaper READ stickerPaper NOTIFY appearanceChanged)
    Q_PROPERTY(QColor boardTop READ boardTop NOTIFY appearanceChanged)
    Q_PROPERTY(QColor boardBottom READ boardBottom NOTIFY appearanceChanged)
    Q_PROPERTY(QColor keycap READ keycap NOTIFY appearanceChanged)
    Q_PROPERTY(QColor keycapShadow READ keycapShadow NOTIFY appearanceChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor textBackground READ textBackground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY appearanceChanged)
    Q_PROPERTY(QColor secondaryForeground READ secondaryForeground NOTIFY appearanceChanged)
    // The translucent backing of floating banners.
    Q_PROPERTY(QColor material READ material NOTIFY appearanceChanged)

    Q_PROPERTY(QFont largeTitleFont READ largeTitleFont NOTIFY fontsChanged)
    Q_PROPERTY(QFont title2Font READ title2Font NOTIFY fontsChanged)
    Q_PROPERTY(QFont bodyFont READ bodyFont NOTIFY fontsChanged)
    Q_PROPERTY(QFont calloutFont READ calloutFont NOTIFY fontsChanged)
    Q_PROPERTY(QFont subheadlineFont READ subheadlineFont NOTIFY fontsChanged)

    Q_PROPERTY(qreal toastCornerRadius READ toastCornerRadius CONSTANT)

public:
    enum class TextStyle { LargeTitle, Title2, Body, Callout, Subheadline };
    Q_ENUM(TextStyle)

    // Follows `source` when given (not owned), else reports the palette only. Deliberately
    // not default-constructible: Qt 6.4 builds a QML singleton with its default constructor
    // when it has one and never calls `create`, which would leave the portal unread.
    explicit Theme(AppearanceSource* source, QObject* parent = nullptr);

    // The QML singleton: follows the desktop's settings portal.
    static Theme* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Switches to another source of the desktop's appearance (tests, the gallery).
    void setSource(AppearanceSource* source);

    bool dark() const { return m_dark; }
    bool reduceMotion() const { return m_appearance.reduceMotion; }
    qreal textScale() const { return m_appearance.textScale; }

    QColor catFur() const;
    QColor onCatFur() const;
    QColor catInk() const;
    QColor stickerPaper() const;
    QColor boardTop() const;
    QColor boardBottom() const;
    QColor keycap() const;
    QColor keycapShadow() const;
    QColor windowBackground() const;
    QColor textBackground() const;
    QColor foreground() const;
    QColor secondaryForeground() const;
    QColor material() const;

    Q_INVOKABLE QFont font(pinora::Theme::TextStyle style) const;
    QFont largeTitleFont() const { return font(TextStyle::LargeTitle); }
    QFont title2Font() const { return font(TextStyle::Title2); }
    QFont bodyFont() const { return font(TextStyle::Body); }
    QFont calloutFont() const { return font(TextStyle::Callout); }
    QFont subheadlineFont() const { return font(TextStyle::Subheadline); }

    static qreal toastCornerRadius();

signals:
    void appearanceChanged();
    void reduceMotionChanged();
    void fontsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Whether the palette's own colours agree with the resolved appearance; when they do
    // not (a dark preference under a light widget style) the system colours are ours.
    bool paletteMatches() const;

    QPointer<AppearanceSource> m_source;
    DesktopAppearance m_appearance;
    bool m_dark = false;
};

} // namespace pinora
