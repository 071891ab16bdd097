/*
 * Reads three desktop settings over D-Bus and follows later changes, feeding both into one
 * `DesktopAppearance` through `apply`. The constructor subscribes before it reads, so a change
 * made in between is not missed. Replies come through the event loop: just after construction
 * `current()` still gives the defaults, and `changed` tells when a value has moved.
 */
#include "PortalAppearanceSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace pinora {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

struct Setting {
    const char* group;
    const char* key;
};

// Only these are read at start. The signal subscription is not narrowed to them, so changes of
// other settings reach `apply` too.
constexpr Setting followedSettings[] = {
    {"org.freedesktop.appearance", "color-scheme"},
    {"org.gnome.desktop.interface", "enable-animations"},
    {"org.gnome.desktop.interface", "text-scaling-factor"},
};

} // namespace

PortalAppearanceSource::PortalAppearanceSource(QObject* parent) : AppearanceSource(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The bus finds the slot by the names of its argument types, which Qt knows only once
    // the type has been registered.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    for (const Setting& setting : followedSettings)
        read(QLatin1String(setting.group), QLatin1String(setting.key));
}

void PortalAppearanceSource::read(const QString& group, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << group << key;
    // A call unanswered after 2000 ms finishes as an error. The watcher is a child of this object,
    // so pending calls go with it.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *watcher;
        // No portal, or a setting this desktop does not have: keep the default.
        if (reply.isError())
            return;
        // Passed on still wrapped: `Read` gives a variant within a variant, the signal a single
        // one, and `m_appearance.apply` receives both forms.
        apply(group, key, QVariant::fromValue(reply.value()));
    });
}

void PortalAppearanceSource::settingChanged(const QString& group, const QString& key,
                                            const QDBusVariant& value)
{
    apply(group, key, QVariant::fromValue(value));
}

void PortalAppearanceSource::apply(const QString& group, const QString& key, const QVariant& value)
{
    if (m_appearance.apply(group, key, value))
        emit changed();
}

} // namespace pinora
