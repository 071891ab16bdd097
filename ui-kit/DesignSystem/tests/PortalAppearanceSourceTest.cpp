#include "PortalAppearanceSource.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace pinora {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The settings portal as xdg-desktop-portal serves it: Read answers a value wrapped in a
// second variant, an unknown setting is an error, and SettingChanged tells of changes.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QHash<QString, QVariant> values;

    void change(const QString& group, const QString& key, const QVariant& value)
    {
        values.insert(group + QLatin1Char('/') + key, value);
        QDBusMessage signal = QDBusMessage::createSignal(
            portalPath, QStringLiteral("org.freedesktop.portal.Settings"),
            QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QDBusConnection::sessionBus().send(signal);
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message)
    {
        const auto found = values.constFind(group + QLatin1Char('/') + key);
        if (found == values.cend()) {
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         QStringLiteral("Requested setting not found")));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }
};

// The portal in a process of its own, as on a desktop: dark, no animations, no text
// scaling. A line "light" on its input switches it to the light scheme; the end of its
// input ends it.
int runFakePortal(const QStringList&)
{
    FakeSettingsPortal portal;
    portal.values.insert(QStringLiteral("org.freedesktop.appearance/color-scheme"), 1u);
    portal.values.insert(QStringLiteral("org.gnome.desktop.interface/enable-animations"), false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(portalService))
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        if (QByteArray(line).startsWith("light")) {
            portal.change(QStringLiteral("org.freedesktop.appearance"),
                          QStringLiteral("color-scheme"), 2u);
            std::printf("changed\n");
            std::fflush(stdout);
        }
    });
    return QCoreApplication::exec();
}
PINORA_CHILD_ROLE("fake-settings-portal", runFakePortal);

TEST(PortalAppearanceSource, ReadsTheDesktopSettingsAndFollowsChanges)
{
    std::unique_ptr<QProcess> portal(testing::startChild(QStringLiteral("fake-settings-portal")));
    while (!portal->canReadLine())
        ASSERT_TRUE(portal->waitForReadyRead(10000));
    ASSERT_EQ(portal->readLine().trimmed(), QByteArray("ready"));

    PortalAppearanceSource source;
    QSignalSpy changed(&source, &AppearanceSource::changed);
    // Both settings arrive; the text scaling is not set on this desktop and stays 1.
    while (!(source.current().prefersDark == true && source.current().reduceMotion))
        ASSERT_TRUE(changed.wait(10000));
    EXPECT_DOUBLE_EQ(source.current().textScale, 1.0);

    portal->write("light\n");
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(source.current().prefersDark, false);
    EXPECT_TRUE(source.current().reduceMotion);

    portal->closeWriteChannel();
    portal->waitForFinished(5000);
}

TEST(PortalAppearanceSource, WithoutAPortalReportsNoPreference)
{
    PortalAppearanceSource source;
    EXPECT_EQ(source.current(), DesktopAppearance{});
}

} // namespace
} // namespace pinora

#include "PortalAppearanceSourceTest.moc"
