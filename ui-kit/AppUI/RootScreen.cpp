/*
 * Resolves the main window's screen from two flags and tells listeners when either flag or the
 * screen changes. The selector reads the stored completion flag once at construction, then again
 * whenever the suite reports that key. Later changes to either flag pass through setInput, and the
 * screen itself is never stored but computed on request.
 */
#include "RootScreen.h"

#include "DefaultsSuite.h"
#include "Log.h"

namespace pinora {

RootScreen RootScreens::resolve(bool updateRequired, bool onboardingCompleted)
{
    if (updateRequired)
        return RootScreen::forcedUpdate;
    return onboardingCompleted ? RootScreen::home : RootScreen::onboarding;
}

bool RootScreens::onboardingCompleted(const DefaultsSuite& defaults)
{
    return defaults.boolValue(onboardingCompletedKey).value_or(false);
}

bool RootScreens::markOnboardingCompleted(DefaultsSuite& defaults)
{
    return defaults.setBool(onboardingCompletedKey, true);
}

RootScreenSelector::RootScreenSelector(DefaultsSuite& standardDefaults, QObject* parent)
    : QObject(parent), m_defaults(&standardDefaults)
{
    m_onboardingCompleted = RootScreens::onboardingCompleted(standardDefaults);
    connect(&standardDefaults, &DefaultsSuite::valueChanged, this, [this](const QString& key) {
        if (key == RootScreens::onboardingCompletedKey)
            reload();
    });
}

RootScreen RootScreenSelector::rootScreen() const
{
    return RootScreens::resolve(m_updateRequired, m_onboardingCompleted);
}

void RootScreenSelector::setUpdateRequired(bool required)
{
    setInput(m_updateRequired, required, &RootScreenSelector::updateRequiredChanged);
}

void RootScreenSelector::completeOnboarding()
{
    // A suite that could not keep the flag still lets this window go home; the next
    // start shows the onboarding again.
    if (!m_defaults || !RootScreens::markOnboardingCompleted(*m_defaults))
        qCWarning(log::app()) << "onboarding completion could not be saved";
    // If the write has already come back through valueChanged and reload, setInput finds the flag
    // equal and emits nothing twice.
    setOnboardingCompleted(true);
}

void RootScreenSelector::setOnboardingCompleted(bool completed)
{
    setInput(m_onboardingCompleted, completed, &RootScreenSelector::onboardingCompletedChanged);
}

void RootScreenSelector::setInput(bool& input, bool value, void (RootScreenSelector::*changed)())
{
    if (input == value)
        return;
    // Taken before the assignment because rootScreen() reads the flags live. While an update is
    // required, finishing the onboarding changes its flag but not the screen, so screenChanged is
    // not emitted.
    const RootScreen before = rootScreen();
    input = value;
    emit(this->*changed)();
    if (rootScreen() != before)
        emit screenChanged();
}

void RootScreenSelector::reload()
{
    // The QPointer turns null when the suite is destroyed; the last flag read then stays in force.
    if (!m_defaults)
        return;
    setOnboardingCompleted(RootScreens::onboardingCompleted(*m_defaults));
}

} // namespace pinora
