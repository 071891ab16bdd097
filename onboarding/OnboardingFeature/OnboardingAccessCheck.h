#pragma once

#include "OnboardingEnvironment.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// The auto-paste consent page's state. While the page is current it checks every 1.2 s
// whether Pinora may type the paste key (consent given and XTest present); once it may,
// auto-paste is switched on if the user pressed this page's button or never chose either
// way. A choice stored earlier (off, from the settings window) is left alone otherwise.
//
// Showing the page never writes anything: while it is not current the state is read once,
// and the switch is read as stored, without the side effect of choosing a default.
// "Needs review" (consent given, but no XTest to type with) counts as not yet allowed.
class OnboardingAccessCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(pinora::OnboardingEnvironment* environment READ environment WRITE setEnvironment
                   NOTIFY environmentChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY stateChanged)
    Q_PROPERTY(bool isAutoPasteOn READ isAutoPasteOn NOTIFY stateChanged)
    Q_PROPERTY(bool didRequest READ didRequest NOTIFY stateChanged)
    Q_PROPERTY(bool isPolling READ isPolling NOTIFY isPollingChanged)
public:
    static constexpr int pollIntervalMs = 1200;

    explicit OnboardingAccessCheck(QObject* parent = nullptr);

    OnboardingEnvironment* environment() const { return m_environment; }
    void setEnvironment(OnboardingEnvironment* environment);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool hasPermission() const { return m_hasPermission; }
    bool isAutoPasteOn() const { return m_autoPasteOn; }
    bool didRequest() const { return m_didRequest; }
    bool isPolling() const { return m_poll.isActive(); }

    // The page's button: the user's consent to typing the paste key for them. Only while
    // the page is current; otherwise nothing happens.
    Q_INVOKABLE void grant();

signals:
    void environmentChanged();
    void isActiveChanged();
    void stateChanged();
    void isPollingChanged();

private:
    void restart();
    void check();
    void permissionArrived();
    bool isGranted() const;
    bool storedSwitch() const;
    void setState(bool hasPermission, bool autoPasteOn);
    void stopPolling();

    QPointer<OnboardingEnvironment> m_environment;
    QTimer m_poll;
    bool m_active = false;
    bool m_hasPermission = false;
    bool m_autoPasteOn = false;
    bool m_didRequest = false;
};

} // namespace pinora
