/*
 * Translates between panes and their raw texts and keeps a single pending pane. A text passed to
 * request becomes a pane or is dropped, and listeners hear of it only through the change signal.
 */
#include "SettingsRouter.h"

namespace pinora {

namespace {

// Indexed by the enum's numeric value, so the order must follow SettingsPane; a pane added there
// needs an entry here and in all().
constexpr std::array<const char*, 5> rawValues = {"guides", "account", "menuBar", "shortcuts",
                                                  "about"};

} // namespace

QString SettingsPanes::rawValue(SettingsPane pane)
{
    return QString::fromLatin1(rawValues[static_cast<size_t>(pane)]);
}

std::optional<SettingsPane> SettingsPanes::fromRawValue(QStringView raw)
{
    for (SettingsPane pane : all()) {
        if (raw == QLatin1String(rawValues[static_cast<size_t>(pane)]))
            return pane;
    }
    return std::nullopt;
}

SettingsRouter& SettingsRouter::shared()
{
    // A function-local static: made once, thread-safely, and never replaced.
    static SettingsRouter router;
    return router;
}

void SettingsRouter::setPendingPane(const std::optional<SettingsPane>& pane)
{
    if (pane == m_pending)
        return;
    // Stored before the signal goes out, because a listener may read and clear the value while the
    // signal is still being delivered.
    m_pending = pane;
    emit pendingPaneChanged();
}

void SettingsRouter::request(const QString& rawPane)
{
    if (rawPane.isEmpty()) {
        setPendingPane(std::nullopt);
        return;
    }
    if (const std::optional<SettingsPane> pane = SettingsPanes::fromRawValue(rawPane))
        setPendingPane(pane);
}

QString SettingsRouter::pendingPaneText() const
{
    return m_pending ? SettingsPanes::rawValue(*m_pending) : QString();
}

} // namespace pinora
