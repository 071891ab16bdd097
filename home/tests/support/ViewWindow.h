#pragma once

#include "MemoryAppearanceSource.h"
#include "QmlHarness.h"
#include "Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace pinora::testing {

// Searches the visual tree too: a Repeater's rows and a Loader's item are no QObject
// children of the view.
inline QQuickItem* child(QObject* root, const char* name)
{
    const QString wanted = QString::fromLatin1(name);
    if (auto* found = root->findChild<QQuickItem*>(wanted))
        return found;
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item)
        return nullptr;
    for (QQuickItem* below : item->childItems()) {
        if (below->objectName() == wanted)
            return below;
        if (QQuickItem* found = child(below, name))
            return found;
    }
    return nullptr;
}

// Keeps a view in a window of its own (popups need one) and, with PINORA_VIEW_SHOTS
// naming a directory, writes what it draws in light and dark there, to look at.
class ViewWindow {
public:
    ViewWindow(QmlHarness& harness, QQuickItem* item)
        : m_theme(harness.engine().singletonInstance<Theme*>(
              qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme")))
    {
        m_theme->setSource(&m_appearance);
        m_window.resize(int(item->width()), int(item->height()));
        item->setParentItem(m_window.contentItem());
        m_window.show();
    }
    ~ViewWindow() { m_theme->setSource(nullptr); }

    QQuickWindow& window() { return m_window; }
    void setDark(bool dark)
    {
        m_appearance.set({dark, true, 1.0});
        m_window.setColor(m_theme->windowBackground());
        QCoreApplication::processEvents();
    }

    void shoot(const QString& name, QRect part = {})
    {
        const QString dir = qEnvironmentVariable("PINORA_VIEW_SHOTS");
        for (const bool dark : {false, true}) {
            setDark(dark);
            QImage image = m_window.grabWindow();
            EXPECT_FALSE(image.isNull());
            if (part.isValid())
                image = image.copy(part);
            if (!dir.isEmpty())
                image.save(QDir(dir).filePath(name + (dark ? "-dark.png" : "-light.png")));
        }
        setDark(false);
    }

private:
    Theme* m_theme;
    MemoryAppearanceSource m_appearance;
    QQuickWindow m_window;
};

} // namespace pinora::testing
