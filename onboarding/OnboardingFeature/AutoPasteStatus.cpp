/*
 * Turns the stored auto-paste switch and the current permission into one row of text keys, symbol
 * and tone, and announces it only when it differs from the last. A new environment, a change to
 * either of two stored keys, the application becoming active and request() all lead to recheck().
 * That method reads both values afresh and lets the stateless describe() choose the row. Without
 * an environment nothing is read and the last row stays.
 */
#include "AutoPasteStatus.h"

#include "DefaultsSuite.h"
#include "OnboardingEnvironment.h"

#include <QGuiApplication>

namespace pinora {

AutoPasteStatusRow AutoPasteStatusRow::describe(bool isEnabled,
                                                AutoPaste::PermissionStatus permission)
{
    using P = AutoPaste::PermissionStatus;
    // The switch wins over the permission: when it is off, a missing consent shows neither a
    // warning nor buttons.
    if (!isEnabled)
        return {QStringLiteral("guide.menuBar.autoPaste.off"), QStringLiteral("circle.dashed"),
                QStringLiteral("secondary"), {}, {}, false};
    switch (permission) {
    case P::granted:
        return {QStringLiteral("settings.autoPaste.granted"),
                QStringLiteral("checkmark.circle.fill"), QStringLiteral("green"), {}, {}, false};
    case P::notGranted:
        return {QStringLiteral("settings.autoPaste.needsPermission"),
                QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("orange"),
                QStringLiteral("settings.autoPaste.howTo"),
                QStringLiteral("settings.autoPaste.grant"), true};
    case P::needsReview:
        break;
    }
    // Consent is given but the session cannot take synthetic keys: no setting changes
    // that, so only a check again after the user moved to an X11 session is offered.
    return {QStringLiteral("settings.autoPaste.reviewPermission"),
            QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("orange"),
            QStringLiteral("settings.autoPaste.reviewHowTo"), {}, true};
}

AutoPasteStatus::AutoPasteStatus(QObject* parent) : QObject(parent)
{
    // Null when no QGuiApplication exists; the object then works without the refresh on
    // activation.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        recheck();
                });
    }
}

void AutoPasteStatus::setEnvironment(OnboardingEnvironment* environment)
{
    if (environment == m_environment)
        return;
    // Dropped before the pointer changes, or the former environment's preferences would go on
    // triggering checks. On the first call the handle is empty and this does nothing.
    disconnect(m_defaultsWatch);
    m_environment = environment;
    if (m_environment) {
        m_defaultsWatch = connect(&m_environment->services().standardDefaults,
                                  &DefaultsSuite::valueChanged, this,
                                  [this](const QString& key) {
                                      if (key == AutoPaste::defaultsKey ||
                                          key == AutoPaste::consentKey)
                                          recheck();
                                  });
    }
    emit environmentChanged();
    recheck();
}

void AutoPasteStatus::request()
{
    if (!m_environment)
        return;
    m_environment->services().autoPaste.requestPermission();
    // The consent may be kept where no change is heard of; the answer is in by now.
    recheck();
}

void AutoPasteStatus::recheck()
{
    if (!m_environment)
        return;
    const auto& services = m_environment->services();
    const bool enabled = services.autoPaste.isEnabled();
    const auto permission = services.autoPaste.permissionStatus();
    const AutoPasteStatusRow row = AutoPasteStatusRow::describe(enabled, permission);
    // With the switch off, a change of permission alone gives an equal row, so no signal is sent.
    if (enabled == m_enabled && row == m_row)
        return;
    // All fields are stored before the signal, since the getters bound to it read them straight
    // away.
    m_enabled = enabled;
    m_permission = permission;
    m_row = row;
    emit rowChanged();
}

} // namespace pinora
