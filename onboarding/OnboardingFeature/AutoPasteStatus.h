#pragma once

#include "AutoPaste.h"

#include <QMetaObject>
#include "OnboardingEnvironment.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// What the guide's auto-paste row shows for a switch state and a permission.
struct AutoPasteStatusRow {
    QString label;
    QString symbol;
    // "secondary", "green" or "orange".
    QString tone;
    // The explanation under the label and the request button's title; empty when none.
    QString howTo;
    QString requestTitle;
    // The row of buttons: the request button when it has a title, and "Check Again".
    bool offersButtons = false;

    static AutoPasteStatusRow describe(bool isEnabled, AutoPaste::PermissionStatus permission);
    friend bool operator==(const AutoPasteStatusRow&, const AutoPasteStatusRow&) = default;
};

// The live row under the guide's third step: whether auto-paste is on and, when it is,
// whether Pinora may press keys for the user. It follows the stored switch and consent,
// and reads the permission again when shown, when Pinora becomes active, after asking and
// on "Check Again"; it never switches auto-paste on or off.
class AutoPasteStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(pinora::OnboardingEnvironment* environment READ environment WRITE setEnvironment
                   NOTIFY environmentChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY rowChanged)
    Q_PROPERTY(QString label READ label NOTIFY rowChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY rowChanged)
    Q_PROPERTY(QString tone READ tone NOTIFY rowChanged)
    Q_PROPERTY(QString howTo READ howTo NOTIFY rowChanged)
    Q_PROPERTY(QString requestTitle READ requestTitle NOTIFY rowChanged)
    Q_PROPERTY(bool offersButtons READ offersButtons NOTIFY rowChanged)
public:
    explicit AutoPasteStatus(QObject* parent = nullptr);

    OnboardingEnvironment* environment() const { return m_environment; }
    void setEnvironment(OnboardingEnvironment* environment);
    bool isEnabled() const { return m_enabled; }
    QString label() const { return m_row.label; }
    QString symbol() const { return m_row.symbol; }
    QString tone() const { return m_row.tone; }
    QString howTo() const { return m_row.howTo; }
    QString requestTitle() const { return m_row.requestTitle; }
    bool offersButtons() const { return m_row.offersButtons; }

    // Asks for consent once per run, after that opens the settings that hold it.
    Q_INVOKABLE void request();
    Q_INVOKABLE void recheck();

signals:
    void environmentChanged();
    void rowChanged();

private:
    QPointer<OnboardingEnvironment> m_environment;
    QMetaObject::Connection m_defaultsWatch;
    bool m_enabled = false;
    AutoPaste::PermissionStatus m_permission = AutoPaste::PermissionStatus::notGranted;
    AutoPasteStatusRow m_row = AutoPasteStatusRow::describe(false, m_permission);
};

} // namespace pinora
