// Renders every view of the UI kit to gallery-light.png and gallery-dark.png in the
// directory given, with Qt's software renderer, to look at the drawing. With
// "x,y,w,h" after the directory it also writes that part three times enlarged.
#include "MemoryAppearanceSource.h"
#include "Theme.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_ClipUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AppUIPlugin)

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const QDir out(app.arguments().value(1, QStringLiteral(".")));
    const QStringList crop = app.arguments().value(2).split(QLatin1Char(','));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/gallery/Gallery.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* item = qobject_cast<QQuickItem*>(root.get());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // The page imported the kit, so its types are known now; the theme follows our hand.
    auto* theme =
        engine.singletonInstance<pinora::Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"));
    if (!theme)
        return 1;
    pinora::MemoryAppearanceSource appearance;
    theme->setSource(&appearance);

    QQuickWindow window;
    window.resize(int(item->width()), int(item->height()));
    item->setParentItem(window.contentItem());
    window.show();

    for (const bool dark : {false, true}) {
        appearance.set({dark, true, 1.0});
        QCoreApplication::processEvents();
        const QString path = out.filePath(dark ? QStringLiteral("gallery-dark.png")
                                               : QStringLiteral("gallery-light.png"));
        const QImage image = window.grabWindow();
        if (crop.size() == 4) {
            const QRect part(crop[0].toInt(), crop[1].toInt(), crop[2].toInt(), crop[3].toInt());
            image.copy(part)
                .scaled(part.size() * 3)
                .save(out.filePath(dark ? QStringLiteral("zoom-dark.png")
                                        : QStringLiteral("zoom-light.png")));
        }
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
