#pragma once

#include "AppearanceSource.h"

#include <QDBusVariant>

namespace pinora {

// The XDG desktop settings portal on the session bus, read without blocking and followed
// through its SettingChanged signal. Without a session bus or portal it reports no
// preference, no reduced motion and no scaling.
class PortalAppearanceSource : public AppearanceSource {
    Q_OBJECT
public:
    explicit PortalAppearanceSource(QObject* parent = nullptr);

    DesktopAppearance current() const override { return m_appearance; }

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key);
    void apply(const QString& group, const QString& key, const QVariant& value);

    DesktopAppearance m_appearance;
};

} // namespace pinora
