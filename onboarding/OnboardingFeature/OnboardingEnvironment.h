#pragma once

#include "AuthStore.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace pinora {

class AutoPaste;
class AutoPastePlatform;
class DefaultsSuite;

// What the program hands down to the onboarding: the account, auto-paste with the desktop
// behind it, and the standard preferences where the auto-paste switch lives. The program
// owns everything it refers to.
class OnboardingEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program.")
    Q_PROPERTY(pinora::AuthStore* auth READ auth CONSTANT)
public:
    struct Services {
        AuthStore* auth = nullptr;
        AutoPaste& autoPaste;
        AutoPastePlatform& platform;
        DefaultsSuite& standardDefaults;
    };

    explicit OnboardingEnvironment(Services services, QObject* parent = nullptr)
        : QObject(parent), m_services(services)
    {
    }

    const Services& services() const { return m_services; }
    AuthStore* auth() const { return m_services.auth; }

private:
    Services m_services;
};

} // namespace pinora
