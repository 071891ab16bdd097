#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace pinora {

class AutoPaste;
class AutoPastePlatform;
class DefaultsSuite;

// The auto-paste switch of the menu-bar pane and the state of what it needs. On this
// desktop the permission is Pinora's own consent plus an X11 session with XTest: the
// section's "Allow" gives that consent, and where XTest is missing it says so and how to
// run under X11. Reading the state never writes it: showing the pane leaves auto-paste as
// the user left it. The state is read again whenever Pinora becomes active, and the switch
// follows the stored setting, which the tray panel and the onboarding change too.
class AutoPasteSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings window's environment.")
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY isEnabledChanged)
    // "granted", "notGranted" or "needsReview".
    Q_PROPERTY(QString permission READ permissionName NOTIFY statusChanged)
    Q_PROPERTY(bool secureInput READ secureInput NOTIFY statusChanged)
public:
    // `defaults` is the suite auto-paste keeps its switch in; without it the switch is read
    // once.
    AutoPasteSection(AutoPaste& autoPaste, AutoPastePlatform& platform,
                     DefaultsSuite* defaults = nullptr, QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    // The switch: stores the value and reads the state again; asks for nothing.
    void setEnabled(bool enabled);
    QString permissionName() const;
    bool secureInput() const { return m_secureInput; }

    // The permission's "Allow": the user's consent to typing for them.
    Q_INVOKABLE void grant();
    Q_INVOKABLE void refreshStatus();

signals:
    void isEnabledChanged();
    void statusChanged();

private:
    void setShownEnabled(bool enabled);

    AutoPaste& m_autoPaste;
    AutoPastePlatform& m_platform;
    bool m_enabled = false;
    int m_permission = 0;
    bool m_secureInput = false;
};

} // namespace pinora
