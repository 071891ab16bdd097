/*
 * Keeps a displayed copy of the auto-paste switch, the permission and the secure-input state, and
 * signals when that copy changes. Writes go to the services first, and the copy is then brought up
 * to date. Changes made elsewhere arrive through the defaults suite's signal or when the
 * application becomes active, and pass through the same two update methods, which stay silent when
 * nothing differs.
 */
#include "AutoPasteSection.h"

#include "AutoPaste.h"
#include "AutoPastePlatform.h"
#include "DefaultsSuite.h"

#include <QGuiApplication>

namespace pinora {

AutoPasteSection::AutoPasteSection(AutoPaste& autoPaste, AutoPastePlatform& platform,
                                   DefaultsSuite* defaults, QObject* parent)
    : QObject(parent), m_autoPaste(autoPaste), m_platform(platform),
      m_enabled(autoPaste.isEnabled())
{
    refreshStatus();
    // The suite reports every key, so others are filtered out. The handler updates just the
    // displayed value and never stores it, which keeps a change from echoing back into the
    // settings.
    if (defaults)
        connect(defaults, &DefaultsSuite::valueChanged, this, [this](const QString& key) {
            if (key != AutoPaste::defaultsKey)
                return;
            setShownEnabled(m_autoPaste.isEnabled());
            refreshStatus();
        });
    // Permission and secure input have no change signal connected here, so returning to Pinora is
    // the moment to read them again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    refreshStatus();
            });
}

void AutoPasteSection::setEnabled(bool enabled)
{
    m_autoPaste.setEnabled(enabled);
    // Needed even though the suite may report the change, because the section can be built without
    // one. If the signal has already updated the copy, this call does nothing.
    setShownEnabled(enabled);
    refreshStatus();
}

void AutoPasteSection::setShownEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit isEnabledChanged();
}

QString AutoPasteSection::permissionName() const
{
    // needsReview leaves the switch and shares the final return, so a number outside the
    // enumeration also gets a defined answer.
    switch (static_cast<AutoPaste::PermissionStatus>(m_permission)) {
    case AutoPaste::PermissionStatus::granted:
        return QStringLiteral("granted");
    case AutoPaste::PermissionStatus::notGranted:
        return QStringLiteral("notGranted");
    case AutoPaste::PermissionStatus::needsReview:
        break;
    }
    return QStringLiteral("needsReview");
}

void AutoPasteSection::grant()
{
    // Consent is written through the platform but read back through `AutoPaste`, so the displayed
    // permission is what it reports and not assumed to be granted.
    m_platform.setConsent(true);
    refreshStatus();
}

void AutoPasteSection::refreshStatus()
{
    const int permission = static_cast<int>(m_autoPaste.permissionStatus());
    const bool secure = m_autoPaste.isSecureInputActive();
    if (permission == m_permission && secure == m_secureInput)
        return;
    // Both fields are stored before the one signal they share, so a handler reading either
    // property sees values from the same reading.
    m_permission = permission;
    m_secureInput = secure;
    emit statusChanged();
}

} // namespace pinora
