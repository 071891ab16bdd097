#pragma once

#include "Theme.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace pinora {

// Gives an item or a popup the palette of the theme, and keeps it in step when the
// appearance changes while it is shown. Qt Quick Controls draw from the palette, which by
// default follows the desktop's widget palette: under a dark preference on a desktop whose
// widgets stay light, buttons, fields, menus and dialogs would stay light. A popup takes
// the window's palette, not that of the item it opens from, so each sheet and menu of the
// home screen carries one of these.
//
//     ThemedPalette { target: sheet; theme: Theme }
class ThemedPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(pinora::Theme* theme READ theme WRITE setTheme NOTIFY themeChanged)

public:
    using QObject::QObject;

    // The palette roles (as the QML palette names them) and their colours in `theme`.
    static QList<std::pair<const char*, QColor>> roles(const Theme& theme);
    // The roles of disabled controls.
    static QList<std::pair<const char*, QColor>> disabledRoles(const Theme& theme);

    QObject* target() const { return m_target; }
    void setTarget(QObject* target);
    Theme* theme() const { return m_theme; }
    void setTheme(Theme* theme);

signals:
    void targetChanged();
    void themeChanged();

private:
    void apply();
    void writeTo(QObject* item) const;

    QPointer<QObject> m_target;
    QPointer<Theme> m_theme;
};

} // namespace pinora
