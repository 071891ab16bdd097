/*
 * Hands the settings window its services and builds the controllers its panes ask for. The
 * services are fixed at construction; the factory methods check the optional ones they depend on
 * and return null when one is missing, so the views must expect that. Each factory call makes a
 * new object for the given owner, and nothing is cached here. The shortcut text is the one value
 * that changes over time, and it is computed on each read.
 */
#include "SettingsEnvironment.h"

#include "AutoPasteSection.h"
#include "OnboardingEnvironment.h"
#include "ShortcutDisplay.h"
#include "ShortcutStore.h"
#include "ShortcutsTab.h"

namespace pinora {

SettingsEnvironment::SettingsEnvironment(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    if (ShortcutStore* store = m_services.shortcuts) {
        // Signals are connected straight to `shortcutsChanged`, which makes bindings on the menu
        // bar text read it again. The keyboard layout counts too, because the label of a key
        // depends on it even when the shortcut stays the same.
        connect(store, &ShortcutStore::overridesChanged, this,
                &SettingsEnvironment::shortcutsChanged);
        if (KeyboardLayout* layout = store->layout())
            connect(layout, &KeyboardLayout::revisionChanged, this,
                    &SettingsEnvironment::shortcutsChanged);
    }
}

QString SettingsEnvironment::menuBarShortcutText() const
{
    // The store is held by a guarded pointer, which turns null if the store is destroyed, so it is
    // checked on each call.
    ShortcutStore* store = m_services.shortcuts;
    if (!store)
        return QString();
    const ShortcutCombo combo = store->combo(ShortcutAction::menuBarPanel);
    return ShortcutDisplay::displayText(ShortcutAction::menuBarPanel, combo,
                                        store->layoutKeyLabel(combo));
}

SettingsViewModel* SettingsEnvironment::makeViewModel(QObject* owner) const
{
    // Without an account function the view model receives default-constructed services; calling an
    // empty `std::function` would throw. The function runs on each call, so every view model gets
    // its own result.
    return new SettingsViewModel(
        m_services.account ? m_services.account() : SettingsViewModel::Services{}, owner);
}

QObject* SettingsEnvironment::makeShortcutsTab(QObject* owner) const
{
    if (!m_services.shortcuts)
        return nullptr;
    // The owner matters for objects returned to QML: one without a parent would belong to the
    // JavaScript engine, which may collect it.
    return new ShortcutsTab(*m_services.shortcuts, owner);
}

QObject* SettingsEnvironment::makeAutoPasteSection(QObject* owner) const
{
    if (!hasAutoPaste())
        return nullptr;
    // The defaults may be null here, unlike in the guide below; the section then does not follow
    // changes made to the switch elsewhere.
    return new AutoPasteSection(*m_services.autoPaste, *m_services.autoPastePlatform,
                                m_services.standardDefaults, owner);
}

QObject* SettingsEnvironment::makeGuideEnvironment(QObject* owner) const
{
    // The guide takes the defaults by reference, so they are required in addition to both
    // auto-paste services.
    if (!hasAutoPaste() || !m_services.standardDefaults)
        return nullptr;
    // The cast gives null when there is no account store or the object is of another type, so the
    // guide can be built without sign-in.
    return new OnboardingEnvironment({qobject_cast<AuthStore*>(m_services.authStore.data()),
                                      *m_services.autoPaste, *m_services.autoPastePlatform,
                                      *m_services.standardDefaults},
                                     owner);
}

QObject* SettingsEnvironment::makeFeedbackRow(QObject* owner) const
{
    return new SupportContactRow(SupportMailContent::feedback(), m_services.supportAddress,
                                 m_services.support, owner);
}

QObject* SettingsEnvironment::makeDeletionRequestRow(QObject* owner, const QString& email,
                                                     const QString& uid) const
{
    // QML passes a missing address as an empty string; it becomes an empty optional so the mail
    // content can tell "no address" from a real one. The uid is passed on unchanged.
    return new SupportContactRow(
        SupportMailContent::deletionRequest(email.isEmpty() ? std::nullopt
                                                            : std::optional<QString>(email),
                                            uid),
        m_services.supportAddress, m_services.support, owner);
}

} // namespace pinora
