#pragma once

#include "MemoryAppearanceSource.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>

namespace pinora::testing {

// With PINORA_SHOTS set to a directory, writes what `window` shows there in the light
// and the dark appearance, as <name>-light.png and <name>-dark.png, to look at the views.
inline void saveShots(QQmlEngine& engine, QQuickWindow& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("PINORA_SHOTS");
    auto* theme = engine.singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    if (dir.isEmpty() || !theme)
        return;
    MemoryAppearanceSource appearance;
    theme->setSource(&appearance);
    for (const bool dark : {false, true}) {
        appearance.set({dark, true, 1.0});
        QCoreApplication::processEvents();
        window.grabWindow().save(QDir(dir).filePath(name + (dark ? "-dark.png" : "-light.png")));
    }
    theme->setSource(nullptr);
}

} // namespace pinora::testing
