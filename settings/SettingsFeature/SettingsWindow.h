#pragma once

#include "SettingsRouter.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// What the settings window shows: the selected pane, which starts at the guides, follows
// clicks in the sidebar and takes every request the router holds, the one waiting when the
// window's content is made included. One per window content; nothing of it is kept.
class SettingsWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with the window's content.")
    Q_PROPERTY(QString selection READ selectionText NOTIFY selectionChanged)
public:
    explicit SettingsWindow(SettingsRouter& router, QObject* parent = nullptr);

    SettingsPane selection() const { return m_selection; }
    void setSelection(SettingsPane pane);
    // A click in the sidebar; unknown raw values change nothing.
    Q_INVOKABLE void select(const QString& rawPane);

signals:
    void selectionChanged();

private:
    // Clears the router's request first, then shows its pane.
    void takeRequest();
    QString selectionText() const { return SettingsPanes::rawValue(m_selection); }

    QPointer<SettingsRouter> m_router;
    SettingsPane m_selection = SettingsPane::guides;
};

} // namespace pinora
