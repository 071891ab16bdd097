#pragma once

#include "SettingsViewModel.h"
#include "ShortcutStore.h"
#include "SupportContactRow.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace pinora {

class AutoPaste;
class AutoPastePlatform;
class DefaultsSuite;

// What the settings window's views are handed: the program's services, and the
// controllers each pane makes afresh when it is shown (owned by the pane's item, so a pane
// shown again starts from its initial state).
class SettingsEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program with its services.")
    // The account store the sign-in sheet works with; none without sign-in.
    Q_PROPERTY(QObject* authStore READ authStore CONSTANT)
    Q_PROPERTY(QString menuBarShortcutText READ menuBarShortcutText NOTIFY shortcutsChanged)
    Q_PROPERTY(bool hasAutoPaste READ hasAutoPaste CONSTANT)
public:
    struct Services {
        QPointer<ShortcutStore> shortcuts;
        AutoPaste* autoPaste = nullptr;
        AutoPastePlatform* autoPastePlatform = nullptr;
        // Where the auto-paste switch is kept; the guide's status row follows it there.
        DefaultsSuite* standardDefaults = nullptr;
        QPointer<QObject> authStore;
        // The account services of one window; made when the window is.
        std::function<SettingsViewModel::Services()> account;
        SupportContactRow::Services support;
        QString supportAddress;
    };

    explicit SettingsEnvironment(Services services, QObject* parent = nullptr);

    QObject* authStore() const { return m_services.authStore; }
    QString menuBarShortcutText() const;
    bool hasAutoPaste() const { return m_services.autoPaste && m_services.autoPastePlatform; }
    ShortcutStore* shortcuts() const { return m_services.shortcuts; }

    SettingsViewModel* makeViewModel(QObject* owner) const;
    Q_INVOKABLE QObject* makeShortcutsTab(QObject* owner) const;
    Q_INVOKABLE QObject* makeAutoPasteSection(QObject* owner) const;
    // What the in-app guide's auto-paste row reads; none without auto-paste.
    Q_INVOKABLE QObject* makeGuideEnvironment(QObject* owner) const;
    Q_INVOKABLE QObject* makeFeedbackRow(QObject* owner) const;
    Q_INVOKABLE QObject* makeDeletionRequestRow(QObject* owner, const QString& email,
                                                const QString& uid) const;

signals:
    void shortcutsChanged();

private:
    Services m_services;
};

} // namespace pinora
