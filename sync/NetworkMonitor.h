#pragma once

#include "ReachabilityReporting.h"

#include <QList>
#include <QNetworkInformation>
#include <QObject>

#include <functional>
#include <memory>

namespace pinora {

// Where network paths come from: started once, it reports whether the network is usable
// now and at every change after that.
class NetworkPathSource {
public:
    virtual ~NetworkPathSource() = default;
    // `update` is called with the usability, on the thread of `context`, while `context`
    // lives.
    virtual void start(QObject* context, std::function<void(bool usable)> update) = 0;

    // The system's network information. Without a backend for it the network counts as
    // usable, so sync is never held back by what cannot be known.
    static std::unique_ptr<NetworkPathSource> system();

    // Whether the system's rating of the network lets sync try the backend.
    static bool isUsable(QNetworkInformation::Reachability reachability);
};

// The network usability the sync engine goes by. It starts as online, so a first report
// of a usable network calls no handler; each report is applied on the GUI thread after
// the report itself returns, in the order reports came.
class NetworkMonitor final : public QObject, public ReachabilityReporting {
    Q_OBJECT
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY isOnlineChanged)

public:
    explicit NetworkMonitor(std::unique_ptr<NetworkPathSource> source, QObject* parent = nullptr);
    ~NetworkMonitor() override;

    // The monitor of the program over the system's network information, made on first use.
    static NetworkMonitor& shared();

    bool isOnline() const override { return m_isOnline; }
    void start() override;
    void addHandler(std::function<void()> handler) override;

signals:
    void isOnlineChanged();

private:
    void apply(bool usable);

    std::unique_ptr<NetworkPathSource> m_source;
    bool m_isOnline = true;
    bool m_isStarted = false;
    QList<std::function<void()>> m_handlers;
};

} // namespace pinora
