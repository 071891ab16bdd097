/*
 * Defines the logging categories, each behind a function that builds it on the first call and
 * returns the same object from then on. The main program's areas get their names from
 * categoryName, while widgetLibrary has a fixed name outside that prefix.
 */
#include "Log.h"

#ifndef PINORA_BUNDLE_ID
// Used when the build defines no id of its own.
#define PINORA_BUNDLE_ID "com.brackwell.Pinora"
#endif

namespace pinora::log {

QByteArray categoryName(const char* area)
{
    return QByteArray(PINORA_BUNDLE_ID) + '.' + area;
}

// QLoggingCategory keeps the pointer it is given, so the name needs static storage too. It is
// declared first, so it is built before the category and destroyed after it.
#define PINORA_LOG_AREA(fn, area)                                                                  \
    const QLoggingCategory& fn()                                                                   \
    {                                                                                              \
        static const QByteArray name = categoryName(area);                                         \
        static const QLoggingCategory category(name.constData());                                  \
        return category;                                                                           \
    }

PINORA_LOG_AREA(app, "app")
PINORA_LOG_AREA(store, "store")
PINORA_LOG_AREA(auth, "auth")
PINORA_LOG_AREA(sync, "sync")
PINORA_LOG_AREA(appconfig, "appconfig")
PINORA_LOG_AREA(autopaste, "autopaste")
PINORA_LOG_AREA(deeplink, "deeplink")
PINORA_LOG_AREA(menubar, "menubar")
PINORA_LOG_AREA(dock, "dock")
PINORA_LOG_AREA(share, "share")
PINORA_LOG_AREA(widget, "widget")
PINORA_LOG_AREA(maintenance, "maintenance")
PINORA_LOG_AREA(l10n, "l10n")
PINORA_LOG_AREA(backend, "backend")
PINORA_LOG_AREA(pasteboard, "pasteboard")
PINORA_LOG_AREA(defaults, "defaults")
PINORA_LOG_AREA(signalling, "signals")

#undef PINORA_LOG_AREA

const QLoggingCategory& widgetLibrary()
{
    static const QLoggingCategory category("PinoraWidget.library");
    return category;
}

} // namespace pinora::log
