#pragma once

#include <QString>

// Tells the widget program that what it shows may have changed. The widget program
// rebuilds its timeline only when told: it observes the reload signal of its kind.
namespace pinora::WidgetRefresh {

// The one kind of widget the program has.
inline const QString kind = QStringLiteral("QuickCopyWidget");

// "com.brackwell.Pinora.widgetReload.<kind>": the cross-process signal that reloads the
// timelines of every widget of that kind.
QString reloadSignalName(const QString& widgetKind = kind);

// Reloads every widget of `kind`, in every process that shows one.
void reload();

} // namespace pinora::WidgetRefresh
