/*
 * Combines the desktop's stated appearance, the application palette and the brand colours into the
 * values that views bind to. `refresh` alone rewrites `m_appearance` and `m_dark`; a new source,
 * its `changed` signal and a palette change all lead there. The colour and font getters keep
 * nothing: they compute from that state and the live palette or system font at each call, so a
 * binding stays current only if the matching signal is emitted.
 */
#include "Theme.h"

#include "BrandColors.h"
#include "PortalAppearanceSource.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace pinora {
namespace {

bool paletteIsDark()
{
    // Lightness runs from 0 to 255, so 128 splits the range in half.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Text styles as sizes relative to body text, so that the desktop's own font size and
// its text scaling carry through every role.
double relativeSize(Theme::TextStyle style)
{
    switch (style) {
    case Theme::TextStyle::LargeTitle:
        return 2.0;
    case Theme::TextStyle::Title2:
        return 1.3;
    case Theme::TextStyle::Body:
        return 1.0;
    case Theme::TextStyle::Callout:
        return 0.92;
    case Theme::TextStyle::Subheadline:
        return 0.85;
    }
    // Reached only by a value outside the enumeration, such as a cast integer; it gets body size.
    return 1.0;
}

} // namespace

Theme::Theme(AppearanceSource* source, QObject* parent) : QObject(parent)
{
    // An application-wide filter sees the events of every object in the application's main thread,
    // hence the `watched` test in `eventFilter`.
    if (qApp)
        qApp->installEventFilter(this);
    setSource(source);
    // With a null source `setSource` returns early, since `m_source` is already null, and this
    // call is what takes the dark state from the palette. With a real source it finds nothing new
    // and emits nothing.
    refresh();
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    auto* theme = new Theme(nullptr);
    // Set in a second step because the portal source needs the theme as its parent, which also
    // deletes it with the theme.
    theme->setSource(new PortalAppearanceSource(theme));
    return theme;
}

void Theme::setSource(AppearanceSource* source)
{
    if (m_source == source)
        return;
    // A replaced source may live on, as it is not owned here; its changes must no longer trigger
    // `refresh`.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &AppearanceSource::changed, this, &Theme::refresh);
    refresh();
}

void Theme::refresh()
{
    const DesktopAppearance appearance = m_source ? m_source->current() : DesktopAppearance{};
    const bool dark = appearance.prefersDark.value_or(paletteIsDark());
    // The comparisons come before the members are overwritten, and the signals after both are
    // stored, so a handler never reads a mix of old and new state.
    const bool motionChanged = appearance.reduceMotion != m_appearance.reduceMotion;
    const bool scaleChanged = appearance.textScale != m_appearance.textScale;
    const bool darkChanged = dark != m_dark;
    m_appearance = appearance;
    m_dark = dark;
    if (darkChanged)
        emit appearanceChanged();
    if (motionChanged)
        emit reduceMotionChanged();
    if (scaleChanged)
        emit fontsChanged();
}

bool Theme::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp) {
        if (event->type() == QEvent::ApplicationPaletteChange) {
            refresh();
            // System colours come from the palette even when the appearance stayed.
            emit appearanceChanged();
        } else if (event->type() == QEvent::ApplicationFontChange) {
            // Only the signal is needed, as `font` asks for the system font anew on each call.
            emit fontsChanged();
        }
    }
    return QObject::eventFilter(watched, event);
}

bool Theme::paletteMatches() const
{
    return paletteIsDark() == m_dark;
}

QColor Theme::catFur() const
{
    // Takes no account of `m_dark`, in keeping with the property being CONSTANT.
    return BrandColors::catFur();
}
QColor Theme::onCatFur() const
{
    return BrandColors::onCatFur();
}
QColor Theme::catInk() const
{
    return BrandColors::catInk().resolved(m_dark);
}
QColor Theme::stickerPaper() const
{
    return BrandColors::stickerPaper().resolved(m_dark);
}
QColor Theme::boardTop() const
{
    return BrandColors::boardTop().resolved(m_dark);
}
QColor Theme::boardBottom() const
{
    return BrandColors::boardBottom().resolved(m_dark);
}
QColor Theme::keycap() const
{
    return BrandColors::keycap(m_dark);
}
QColor Theme::keycapShadow() const
{
    return BrandColors::keycapShadow(m_dark);
}

QColor Theme::windowBackground() const
{
    // A dark preference under a light palette would otherwise put a light window behind colours
    // resolved for dark.
    if (paletteMatches())
        return QGuiApplication::palette().color(QPalette::Window);
    return m_dark ? BrandColors::fromHex(0x1E1E1E) : BrandColors::fromHex(0xECECEC);
}

QColor Theme::textBackground() const
{
    if (paletteMatches())
        return QGuiApplication::palette().color(QPalette::Base);
    return m_dark ? BrandColors::fromHex(0x282828) : BrandColors::fromHex(0xFFFFFF);
}

QColor Theme::foreground() const
{
    if (paletteMatches())
        return QGuiApplication::palette().color(QPalette::WindowText);
    return m_dark ? BrandColors::fromHex(0xF2F2F2) : BrandColors::fromHex(0x1D1D1F);
}

QColor Theme::secondaryForeground() const
{
    QColor colour = foreground();
    colour.setAlphaF(0.6f);
    return colour;
}

QColor Theme::material() const
{
    return m_dark ? QColor::fromRgbF(0.14f, 0.14f, 0.15f, 0.78f)
                  : QColor::fromRgbF(0.98f, 0.98f, 0.98f, 0.78f);
}

QFont Theme::font(TextStyle style) const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    double base = font.pointSizeF();
    // `pointSizeF` is -1 for a font sized in pixels; 10 points then stands as the base.
    if (base <= 0)
        base = 10;
    // A base of 10 with text scale 1.25 gives `Title2` 10 * 1.25 * 1.3 = 16.25 points.
    font.setPointSizeF(base * m_appearance.textScale * relativeSize(style));
    return font;
}

qreal Theme::toastCornerRadius()
{
    return BrandColors::toastCornerRadius;
}

} // namespace pinora
