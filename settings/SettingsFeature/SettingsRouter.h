#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace pinora {

// The panes of the settings window, in the order of its sidebar; the raw values are the
// case names.
enum class SettingsPane { guides, account, menuBar, shortcuts, about };

namespace SettingsPanes {

constexpr std::array<SettingsPane, 5> all()
{
    return {SettingsPane::guides, SettingsPane::account, SettingsPane::menuBar,
            SettingsPane::shortcuts, SettingsPane::about};
}

QString rawValue(SettingsPane pane);
// Exact, case-sensitive match of the whole text: "menubar" and "Guides" are no pane.
std::optional<SettingsPane> fromRawValue(QStringView raw);

} // namespace SettingsPanes

// The one channel through which other windows ask the settings window for a pane: a
// requester writes the pane here, then opens the window, which takes the request, clears
// it and shows that pane. A request made while the window is closed waits for it; a later
// request replaces one not yet taken. GUI thread only.
class SettingsRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The process has one router.")
    // The raw value of the pending pane; empty while none waits.
    Q_PROPERTY(QString pendingPane READ pendingPaneText NOTIFY pendingPaneChanged)
public:
    explicit SettingsRouter(QObject* parent = nullptr) : QObject(parent) {}

    // The process-wide router, made on first use.
    static SettingsRouter& shared();

    const std::optional<SettingsPane>& pendingPane() const { return m_pending; }
    // Notifies only when the value differs from the stored one.
    void setPendingPane(const std::optional<SettingsPane>& pane);
    // The raw value of a pane, or an empty text for none; other texts leave it as it is.
    Q_INVOKABLE void request(const QString& rawPane);

signals:
    void pendingPaneChanged();

private:
    QString pendingPaneText() const;

    std::optional<SettingsPane> m_pending;
};

} // namespace pinora
