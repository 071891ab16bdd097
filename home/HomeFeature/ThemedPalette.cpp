/*
 * Turns the theme's colours into named palette roles and writes them as properties into the
 * palette object of the target. apply() runs when the target, the theme or the theme's appearance
 * changes, and does nothing until both are set, so they may be set in either order. The roles are
 * computed again on each write and nothing is cached.
 */
#include "ThemedPalette.h"

namespace pinora {

namespace {

QColor mixed(const QColor& from, const QColor& to, qreal amount)
{
    // Each channel moves linearly: from 0.2 towards 1.0 by 0.25 gives 0.4. An amount of 0 returns
    // `from` and 1 returns `to`; alpha is not carried over, so the result is opaque.
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
                            from.greenF() + (to.greenF() - from.greenF()) * amount,
                            from.blueF() + (to.blueF() - from.blueF()) * amount);
}

void write(QObject* group, const QList<std::pair<const char*, QColor>>& roles)
{
    if (!group)
        return;
    for (const auto& [role, colour] : roles)
        group->setProperty(role, colour);
}

} // namespace

QList<std::pair<const char*, QColor>> ThemedPalette::roles(const Theme& theme)
{
    const QColor window = theme.windowBackground();
    const QColor field = theme.textBackground();
    const QColor text = theme.foreground();
    // Shades between the window and its text: borders, bevels and pressed buttons.
    const QColor button = theme.dark() ? mixed(window, text, 0.12) : field;
    // The bevel shades depend on dark(): "light" goes a quarter of the way to the text in place of
    // plain white, and "dark" mixes towards black in place of the text.
    return {
        {"window", window},
        {"windowText", text},
        {"base", field},
        {"alternateBase", window},
        {"text", text},
        {"placeholderText", theme.secondaryForeground()},
        {"button", button},
        {"buttonText", text},
        {"brightText", field},
        {"highlight", theme.catFur()},
        {"highlightedText", theme.onCatFur()},
        {"link", theme.catInk()},
        {"toolTipBase", field},
        {"toolTipText", text},
        {"light", theme.dark() ? mixed(window, text, 0.25) : QColor(Qt::white)},
        {"midlight", mixed(window, text, 0.08)},
        {"mid", mixed(window, text, 0.3)},
        {"dark", mixed(window, theme.dark() ? QColor(Qt::black) : text, 0.4)},
        {"shadow", QColor(Qt::black)},
    };
}

QList<std::pair<const char*, QColor>> ThemedPalette::disabledRoles(const Theme& theme)
{
    const QColor dimmed = theme.secondaryForeground();
    return {{"text", dimmed}, {"windowText", dimmed}, {"buttonText", dimmed}};
}

void ThemedPalette::setTarget(QObject* target)
{
    if (m_target == target)
        return;
    m_target = target;
    apply();
    emit targetChanged();
}

void ThemedPalette::setTheme(Theme* theme)
{
    if (m_theme == theme)
        return;
    // Only one theme may drive this object; a replaced one that lives on would otherwise still
    // trigger apply().
    if (m_theme)
        disconnect(m_theme, nullptr, this, nullptr);
    m_theme = theme;
    if (m_theme)
        connect(m_theme, &Theme::appearanceChanged, this, &ThemedPalette::apply);
    apply();
    emit themeChanged();
}

void ThemedPalette::apply()
{
    if (!m_target || !m_theme)
        return;
    writeTo(m_target);
    // An open popup does not hand a changed palette on to its header, footer and content
    // (Qt 6.4), so they are written as well; their own children inherit it as usual.
    if (m_target->inherits("QQuickPopup")) {
        // A popup may lack any of these parts; the property then yields a null object, which
        // writeTo() skips.
        for (const char* part : {"header", "footer", "contentItem"})
            writeTo(m_target->property(part).value<QObject*>());
    }
}

void ThemedPalette::writeTo(QObject* item) const
{
    // The palette is reached by property name, so a target without one gives null here and is left
    // as it is.
    auto* palette = item ? item->property("palette").value<QObject*>() : nullptr;
    if (!palette)
        return;
    write(palette, roles(*m_theme));
    write(palette->property("disabled").value<QObject*>(), disabledRoles(*m_theme));
}

} // namespace pinora
