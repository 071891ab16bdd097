#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace pinora {

// What the desktop says about how the program should look and move.
struct DesktopAppearance {
    // True or false when the desktop states a preference; nothing when it has none, and
    // the widget palette decides.
    std::optional<bool> prefersDark;
    bool reduceMotion = false;
    // The desktop's text scaling, 1 for none.
    double textScale = 1.0;

    friend bool operator==(const DesktopAppearance&, const DesktopAppearance&) = default;

    // Folds one setting of the XDG settings portal in: "org.freedesktop.appearance"
    // "color-scheme" (1 dark, 2 light, 0 no preference), "org.gnome.desktop.interface"
    // "enable-animations" and "text-scaling-factor". Returns whether anything changed;
    // unknown keys and values of the wrong kind change nothing.
    bool apply(const QString& group, const QString& key, const QVariant& value);
};

// Where the theme learns the desktop's appearance; tests use MemoryAppearanceSource.
class AppearanceSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual DesktopAppearance current() const = 0;

signals:
    void changed();
};

} // namespace pinora
