/*
 * Posts a cross-process signal named by a fixed prefix and the widget kind, reporting no outcome.
 */
#include "WidgetRefresh.h"

#include "CrossProcessSignals.h"

namespace pinora::WidgetRefresh {

QString reloadSignalName(const QString& widgetKind)
{
    return QStringLiteral("com.brackwell.Pinora.widgetReload.") + widgetKind;
}

void reload()
{
    CrossProcessSignals::post(reloadSignalName(kind));
}

} // namespace pinora::WidgetRefresh
