#pragma once

#include <QLoggingCategory>

// One logging category per area, named "<bundle id>.<area>", so that
// QT_LOGGING_RULES and journalctl filters read like the areas of the program.
namespace pinora::log {
const QLoggingCategory& app();
const QLoggingCategory& store();
const QLoggingCategory& auth();
const QLoggingCategory& sync();
const QLoggingCategory& appconfig();
const QLoggingCategory& autopaste();
const QLoggingCategory& deeplink();
const QLoggingCategory& menubar();
const QLoggingCategory& dock();
const QLoggingCategory& share();
const QLoggingCategory& widget();
const QLoggingCategory& maintenance();
const QLoggingCategory& l10n();
const QLoggingCategory& backend();
const QLoggingCategory& pasteboard();
const QLoggingCategory& defaults();
// Cross-process signals ("signals" itself is a Qt keyword).
const QLoggingCategory& signalling();
// The widget program logs under its own subsystem.
const QLoggingCategory& widgetLibrary();

// "<bundle id>.<area>" for an area of the main program.
QByteArray categoryName(const char* area);
} // namespace pinora::log
