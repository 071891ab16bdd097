#include "DefaultsSuites.h"

#include "JsonDefaultsSuite.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QThread>

#ifndef PINORA_BUNDLE_ID
#define PINORA_BUNDLE_ID "com.brackwell.Pinora"
#endif

namespace pinora::DefaultsSuites {
namespace {

// Shared for the life of the process and never destroyed: other objects may still read
// preferences while static destructors run. It belongs to the main thread, whichever
// thread asked first. A change still on its way to the file when the program quits is
// written before it goes.
DefaultsSuite* makeShared(const QString& path)
{
    auto* suite = new JsonDefaultsSuite(path);
    if (auto* app = QCoreApplication::instance()) {
        if (suite->thread() != app->thread())
            suite->moveToThread(app->thread());
        QObject::connect(app, &QCoreApplication::aboutToQuit, suite,
                         [suite] { suite->finishWrites(); });
    }
    return suite;
}

QString appGroupContainerPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1Char('/') + appGroupIdentifier;
}

} // namespace

QString standardPath(const QString& suiteName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Pinora/") + suiteName + QStringLiteral(".json");
}

QString appGroupPath()
{
    return appGroupContainerPath() + QLatin1Char('/') + appGroupIdentifier +
           QStringLiteral(".json");
}

DefaultsSuite& standard()
{
    static DefaultsSuite* suite = makeShared(standardPath(QStringLiteral(PINORA_BUNDLE_ID)));
    return *suite;
}

DefaultsSuite& appGroup()
{
    static DefaultsSuite* suite = [] {
        JsonDefaultsSuite::makePrivateDirectory(appGroupContainerPath());
        return makeShared(appGroupPath());
    }();
    return *suite;
}

} // namespace pinora::DefaultsSuites
