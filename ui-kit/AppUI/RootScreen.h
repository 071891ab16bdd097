#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pinora {

class DefaultsSuite;

// What the main window shows. The main-window and main-menu commands and the tray
// controller resolve it the same way, and only hand commands to the home screen when it
// is `home`.
enum class RootScreen { forcedUpdate, onboarding, home };

namespace RootScreens {

// A Boolean in the standard (per-machine) suite; missing reads as false.
inline const QString onboardingCompletedKey = QStringLiteral("onboarding.hasCompleted");

// A required update wins over everything; then a finished onboarding leads home.
RootScreen resolve(bool updateRequired, bool onboardingCompleted);

bool onboardingCompleted(const DefaultsSuite& defaults);
// False when the suite could not keep the value.
bool markOnboardingCompleted(DefaultsSuite& defaults);

} // namespace RootScreens

// The root view's binding: the completion flag read from the standard suite (and
// followed when anyone writes it), the update flag set by whoever owns the app
// configuration, and the screen they resolve to.
class RootScreenSelector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program over its preferences.")
    Q_PROPERTY(bool updateRequired READ updateRequired WRITE setUpdateRequired NOTIFY
                   updateRequiredChanged)
    Q_PROPERTY(bool onboardingCompleted READ onboardingCompleted NOTIFY onboardingCompletedChanged)
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)

public:
    enum class Screen {
        ForcedUpdate = int(RootScreen::forcedUpdate),
        Onboarding = int(RootScreen::onboarding),
        Home = int(RootScreen::home),
    };
    Q_ENUM(Screen)

    explicit RootScreenSelector(DefaultsSuite& standardDefaults, QObject* parent = nullptr);

    bool updateRequired() const { return m_updateRequired; }
    void setUpdateRequired(bool required);
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    Screen screen() const { return Screen(int(rootScreen())); }
    RootScreen rootScreen() const;

    // The onboarding's completion action: keeps the flag, which leads home at once.
    Q_INVOKABLE void completeOnboarding();

signals:
    void updateRequiredChanged();
    void onboardingCompletedChanged();
    void screenChanged();

private:
    void setOnboardingCompleted(bool completed);
    // Assigns one of the two inputs, notifying its own signal and, when the resolved
    // screen moved, screenChanged.
    void setInput(bool& input, bool value, void (RootScreenSelector::*changed)());
    void reload();

    QPointer<DefaultsSuite> m_defaults;
    bool m_updateRequired = false;
    bool m_onboardingCompleted = false;
};

} // namespace pinora
