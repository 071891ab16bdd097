/*
 * Delivers a link by calling OpenLink on the bus name, and starts the program with it only when
 * there is no bus or the name has no owner. Other errors, such as a refusal or a timeout, give
 * failed without a start, since an instance may be running then.
 */
#include "LinkHandOff.h"

#include "AppInstance.h"
#include "DBusAppInstance.h"
#include "Log.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <qcoro/qcorodbuspendingcall.h>

namespace pinora::LinkHandOff {

namespace {

constexpr int callTimeoutMs = 5000;

// The bus says nobody owns the name: Pinora is not running.
bool nobodyAnswers(const QDBusError& error)
{
    return error.type() == QDBusError::ServiceUnknown ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

Outcome start(const QString& link, const QString& program)
{
    // Success means only that the process was started; whether it deals with the link is not known
    // here.
    if (QProcess::startDetached(program, {link}))
        return Outcome::started;
    qCWarning(log::app(), "cannot start %s for a link", qUtf8Printable(program));
    return Outcome::failed;
}

} // namespace

// The strings are taken by value because the coroutine still uses them after co_await, when the
// caller's own may be gone.
QCoro::Task<Outcome> open(QString link, QString program, QString serviceName)
{
    if (link.isEmpty() || link.size() > AppInstance::maxLinkLength)
        co_return Outcome::failed;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return start(link, program);

    QDBusMessage message = QDBusMessage::createMethodCall(
        serviceName, DBusAppInstance::objectPath, DBusAppInstance::interfaceName,
        QStringLiteral("OpenLink"));
    message.setArguments({link});
    QDBusPendingCall call = bus.asyncCall(message, callTimeoutMs);
    co_await call;
    if (!call.isError())
        co_return Outcome::handed;
    if (nobodyAnswers(call.error()))
        co_return start(link, program);
    qCWarning(log::app(), "the running instance did not take the link: %s",
              qUtf8Printable(call.error().name()));
    co_return Outcome::failed;
}

} // namespace pinora::LinkHandOff
