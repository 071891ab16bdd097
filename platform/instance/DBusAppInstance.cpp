/*
 * Makes the process that owns a bus name the primary instance, and carries raise requests and
 * links to it from the others. claim settles the role, and the rest depends on it: call sends only
 * as a secondary, and the destructor gives up the object and the name only as the primary.
 * InstanceAdaptor receives the bus calls, so a successful reply means that a request was accepted,
 * not that it has been acted on.
 */
#include "DBusAppInstance.h"

#include "Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>

namespace pinora {

namespace {
// How long a secondary start waits for the primary to answer.
constexpr int callTimeoutMs = 5000;
} // namespace

// The exported object. Slots marked scriptable are the bus methods; each passes the
// request on to the instance as a queued signal, so the caller never waits on the GUI.
class InstanceAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brackwell.Pinora.Instance")
public:
    // The instance is also the parent, so the adaptor is destroyed along with the object it points
    // to.
    explicit InstanceAdaptor(AppInstance* instance) : QObject(instance), m_instance(instance) {}

public slots:
    Q_SCRIPTABLE void Activate()
    {
        QMetaObject::invokeMethod(m_instance, &AppInstance::raiseRequested, Qt::QueuedConnection);
    }

    Q_SCRIPTABLE void OpenLink(const QString& link)
    {
        // Checked here as well as in handLink, because another program on the session bus can call
        // this method directly. A size of 8192 passes, 8193 is refused.
        if (link.isEmpty() || link.size() > AppInstance::maxLinkLength) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("link is empty or too long"));
            return;
        }
        // The lambda holds its own copy of the link, since it runs from the event loop after this
        // call has returned.
        QMetaObject::invokeMethod(
            m_instance, [instance = m_instance, link] { emit instance->linkReceived(link); },
            Qt::QueuedConnection);
    }

private:
    AppInstance* m_instance;
};

DBusAppInstance::DBusAppInstance(QString serviceName, QObject* parent)
    : AppInstance(parent), m_serviceName(std::move(serviceName))
{
}

DBusAppInstance::~DBusAppInstance()
{
    // An instance that has not called claim has no role and returns here as well.
    if (m_role != Role::primary)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath);
    bus.unregisterService(m_serviceName);
}

AppInstance::Role DBusAppInstance::claim()
{
    if (m_role)
        return *m_role;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(log::app(), "no session bus; running as the only instance unchecked");
        m_role = Role::alone;
        return *m_role;
    }
    // The object goes up before the name, so a caller that sees the name finds the object.
    m_adaptor = new InstanceAdaptor(this);
    if (!bus.registerObject(objectPath, m_adaptor, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(log::app(), "cannot export the instance object; running alone");
        m_role = Role::alone;
        return *m_role;
    }
    // DontQueueService makes a taken name fail at once instead of putting this process in line for
    // it, and DontAllowReplacement keeps a later process from taking the name over.
    const auto reply =
        bus.interface()->registerService(m_serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_role = Role::primary;
        return *m_role;
    }
    // The object was exported ahead of the name, so without the name it has to be withdrawn again.
    bus.unregisterObject(objectPath);
    if (!reply.isValid()) {
        qCWarning(log::app(), "cannot claim the bus name (%s); running alone",
                  qUtf8Printable(reply.error().name()));
        m_role = Role::alone;
        return *m_role;
    }
    m_role = Role::secondary;
    return *m_role;
}

bool DBusAppInstance::raisePrimary()
{
    return call(QStringLiteral("Activate"), {});
}

bool DBusAppInstance::handLink(const QString& link)
{
    if (link.isEmpty() || link.size() > maxLinkLength)
        return false;
    return call(QStringLiteral("OpenLink"), {link});
}

bool DBusAppInstance::call(const QString& method, const QVariantList& arguments)
{
    if (m_role != Role::secondary)
        return false;
    QDBusMessage message =
        QDBusMessage::createMethodCall(m_serviceName, objectPath, interfaceName, method);
    message.setArguments(arguments);
    // Blocks the calling thread for up to callTimeoutMs; a timeout comes back as an error message
    // and so gives false.
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    qCWarning(log::app(), "the running instance did not take %s: %s", qUtf8Printable(method),
              qUtf8Printable(reply.errorName()));
    return false;
}

} // namespace pinora

#include "DBusAppInstance.moc"
