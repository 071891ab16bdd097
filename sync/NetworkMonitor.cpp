#include "NetworkMonitor.h"

#include "Log.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QPointer>

namespace pinora {

// Only "no network at all" holds sync back. NetworkManager rates a network "limited" or
// "local" when its own connectivity check fails, which it also does with the check
// switched off, behind a captive portal or where the backend sits on the intranet; the
// requests themselves tell whether the backend is reached.
bool NetworkPathSource::isUsable(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

namespace {

class SystemPathSource final : public NetworkPathSource {
public:
    void start(QObject* context, std::function<void(bool)> update) override
    {
        QNetworkInformation* information = nullptr;
        if (QNetworkInformation::loadDefaultBackend())
            information = QNetworkInformation::instance();
        if (!information || !information->supports(QNetworkInformation::Feature::Reachability)) {
            qCInfo(log::sync, "no network information backend: treating the network as usable");
            update(true);
            return;
        }
        QObject::connect(information, &QNetworkInformation::reachabilityChanged, context,
                         [update](QNetworkInformation::Reachability reachability) {
                             update(NetworkPathSource::isUsable(reachability));
                         });
        update(NetworkPathSource::isUsable(information->reachability()));
    }
};

} // namespace

std::unique_ptr<NetworkPathSource> NetworkPathSource::system()
{
    return std::make_unique<SystemPathSource>();
}

NetworkMonitor::NetworkMonitor(std::unique_ptr<NetworkPathSource> source, QObject* parent)
    : QObject(parent), m_source(std::move(source))
{
}

NetworkMonitor::~NetworkMonitor() = default;

NetworkMonitor& NetworkMonitor::shared()
{
    // Lives for the rest of the process, like the network information it watches.
    static NetworkMonitor* const monitor = new NetworkMonitor(NetworkPathSource::system());
    return *monitor;
}

void NetworkMonitor::start()
{
    if (m_isStarted)
        return;
    m_isStarted = true;
    m_source->start(this, [self = QPointer<NetworkMonitor>(this)](bool usable) {
        if (!self)
            return;
        // Applied on the GUI thread, each report after the one before.
        QMetaObject::invokeMethod(
            self.data(),
            [self, usable] {
                if (self)
                    self->apply(usable);
            },
            Qt::QueuedConnection);
    });
}

void NetworkMonitor::addHandler(std::function<void()> handler)
{
    m_handlers.append(std::move(handler));
}

void NetworkMonitor::apply(bool usable)
{
    const bool wasOnline = m_isOnline;
    if (wasOnline != usable) {
        m_isOnline = usable;
        emit isOnlineChanged();
    }
    if (!usable || wasOnline)
        return;
    // The list as it stands now: a handler that adds another does not call it this time.
    const QList<std::function<void()>> handlers = m_handlers;
    for (const auto& handler : handlers)
        handler();
}

} // namespace pinora
