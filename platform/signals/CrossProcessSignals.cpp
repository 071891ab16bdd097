#include "CrossProcessSignals.h"

#include "Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QThread>

namespace pinora::CrossProcessSignals {
namespace {

// The one receiver of bus signals in this process. Observers hang their callbacks on its
// `received` signal, so a post reaches each of them once however many names are observed.
class SignalHub : public QObject {
    Q_OBJECT
public:
    static SignalHub& instance()
    {
        static SignalHub* hub = [] {
            auto* created = new SignalHub;
            if (auto* app = QCoreApplication::instance(); app && created->thread() != app->thread())
                created->moveToThread(app->thread());
            created->listen();
            return created;
        }();
        return *hub;
    }

    bool onBus() const { return m_onBus; }

    void post(const QString& name)
    {
        if (m_onBus) {
            QDBusMessage message = QDBusMessage::createSignal(busPath, busInterface, busMember);
            message << name;
            if (QDBusConnection::sessionBus().send(message))
                return;
            qCWarning(log::signalling()) << "bus refused signal" << name;
        }
        // Delivered later, as a bus signal would be, so observers never run inside post().
        QMetaObject::invokeMethod(
            this, [this, name] { emit received(name); }, Qt::QueuedConnection);
    }

signals:
    void received(const QString& name);

private slots:
    void onBusSignal(const QString& name) { emit received(name); }

private:
    void listen()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        m_onBus = bus.isConnected() && bus.connect(QString(), busPath, busInterface, busMember,
                                                   this, SLOT(onBusSignal(QString)));
        if (!m_onBus) {
            qCInfo(log::signalling()) << "no session bus; signals stay in this process";
            return;
        }
        // The match rule goes out without waiting for the bus to install it. One round trip
        // makes sure it has, so a post made right after observe() is heard.
        bus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }

    bool m_onBus = false;
};

} // namespace

void post(const QString& name)
{
    SignalHub::instance().post(name);
}

QMetaObject::Connection observe(const QString& name, const QObject* context,
                                std::function<void()> callback)
{
    return QObject::connect(&SignalHub::instance(), &SignalHub::received, context,
                            [name, callback = std::move(callback)](const QString& posted) {
                                if (posted == name)
                                    callback();
                            });
}

bool isCrossProcess()
{
    return SignalHub::instance().onBus();
}

} // namespace pinora::CrossProcessSignals

#include "CrossProcessSignals.moc"
