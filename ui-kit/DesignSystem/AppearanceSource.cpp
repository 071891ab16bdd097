/*
 * Folds single settings of the desktop portal into a DesktopAppearance. apply() unwraps the value,
 * checks its type and range, stores it and reports whether the whole record now differs from
 * before.
 */
#include "AppearanceSource.h"

#include <QDBusVariant>

#include <cmath>

namespace pinora {
namespace {

// Portal values arrive wrapped in one or more D-Bus variants depending on the portal's
// version.
QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

bool DesktopAppearance::apply(const QString& group, const QString& key, const QVariant& raw)
{
    const QVariant value = unwrapped(raw);
    // The copy lets a setting that arrives again with the same value return false.
    const DesktopAppearance before = *this;
    if (group == QLatin1String("org.freedesktop.appearance") &&
        key == QLatin1String("color-scheme")) {
        // The type is checked first because QVariant would convert: the string "1" would otherwise
        // read as dark.
        if (value.typeId() != QMetaType::UInt && value.typeId() != QMetaType::Int)
            return false;
        switch (value.toUInt()) {
        case 1:
            prefersDark = true;
            break;
        case 2:
            prefersDark = false;
            break;
        default:
            // 0 and numbers not listed here clear an earlier preference.
            prefersDark.reset();
            break;
        }
    } else if (group == QLatin1String("org.gnome.desktop.interface") &&
               key == QLatin1String("enable-animations")) {
        if (value.typeId() != QMetaType::Bool)
            return false;
        // The desktop states that animations are on, the field that motion is reduced, hence the
        // negation.
        reduceMotion = !value.toBool();
    } else if (group == QLatin1String("org.gnome.desktop.interface") &&
               key == QLatin1String("text-scaling-factor")) {
        if (value.typeId() != QMetaType::Double)
            return false;
        const double scale = value.toDouble();
        // A broken or absurd setting must not make the program unreadable.
        if (!std::isfinite(scale) || scale < 0.5 || scale > 3.0)
            return false;
        textScale = scale;
    }
    return !(before == *this);
}

} // namespace pinora
