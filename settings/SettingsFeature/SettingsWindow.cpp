/*
 * Turns router requests and sidebar clicks into the selected pane. A request already waiting is
 * taken during construction, later ones when the router signals.
 */
#include "SettingsWindow.h"

#include "Log.h"

namespace pinora {

SettingsWindow::SettingsWindow(SettingsRouter& router, QObject* parent)
    : QObject(parent), m_router(&router)
{
    connect(&router, &SettingsRouter::pendingPaneChanged, this, &SettingsWindow::takeRequest);
    takeRequest();
    qCInfo(log::app(), "settings shows %s", qPrintable(selectionText()));
}

void SettingsWindow::setSelection(SettingsPane pane)
{
    if (pane == m_selection)
        return;
    m_selection = pane;
    qCInfo(log::app(), "settings shows %s", qPrintable(selectionText()));
    emit selectionChanged();
}

void SettingsWindow::select(const QString& rawPane)
{
    if (const std::optional<SettingsPane> pane = SettingsPanes::fromRawValue(rawPane))
        setSelection(*pane);
}

void SettingsWindow::takeRequest()
{
    if (!m_router)
        return;
    const std::optional<SettingsPane> pane = m_router->pendingPane();
    if (!pane)
        return;
    // Clearing makes the router signal again, which re-enters this method; that inner call finds
    // no pane and returns. The local copy still holds the pane to show.
    m_router->setPendingPane(std::nullopt);
    setSelection(*pane);
}

} // namespace pinora
