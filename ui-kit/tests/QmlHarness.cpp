#include "QmlHarness.h"

#include <QCoreApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_ClipUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AppUIPlugin)

namespace pinora::testing {
namespace {

QMutex warningsLock;
QStringList collected;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&warningsLock);
        collected.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

void collectLayouts(QQuickItem* item, QmlHarness::TextLayouts& into)
{
    // Text, Label, TextEdit and the controls' inner labels all carry a text format.
    if (item->metaObject()->indexOfProperty("textFormat") >= 0) {
        const QString text = item->property("text").toString();
        const int format = item->property("textFormat").toInt();
        const bool guessed = format == Qt::AutoText && Qt::mightBeRichText(text);
        if (format == Qt::PlainText)
            into.literal.append(text);
        else if (format != Qt::AutoText || guessed)
            into.markup.append(text);
    }
    for (QQuickItem* child : item->childItems())
        collectLayouts(child, into);
}

} // namespace

QmlHarness::TextLayouts QmlHarness::textLayouts(QQuickItem* item)
{
    TextLayouts layouts;
    if (item)
        collectLayouts(item, layouts);
    return layouts;
}

QObject* QmlHarness::madeOnDemand(QObject* root, const QString& name)
{
    QObject* onDemand = root ? root->findChild<QObject*>(name) : nullptr;
    QVariant made;
    if (onDemand)
        QMetaObject::invokeMethod(onDemand, "make", Q_RETURN_ARG(QVariant, made));
    return made.value<QObject*>();
}

QStringList QmlHarness::hostileNames()
{
    return {QStringLiteral("<img src=x>"),
            QStringLiteral("<img src=\"x\">"),
            QStringLiteral("<b>b</b>"),
            QStringLiteral("&amp;"),
            QStringLiteral("&"),
            QString::fromUtf8("\u05ea\u05d9\u05e7\u05d9\u05d9\u05d4 \u05e9\u05dc\u05d9"),
            QString(500, QLatin1Char('w')),
            QString()};
}

QmlHarness::QmlHarness()
{
    // The same renderer on every machine, without a GPU; chosen once per process.
    static const bool software = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software);
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QMutexLocker lock(&warningsLock);
    collected.clear();
    previousHandler = qInstallMessageHandler(collect);
}

QmlHarness::~QmlHarness()
{
    qInstallMessageHandler(previousHandler);
}

std::unique_ptr<QObject> QmlHarness::create(const QString& qml)
{
    QQmlComponent component(&m_engine);
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/harness/Inline.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        QMutexLocker lock(&warningsLock);
        for (const QQmlError& error : component.errors())
            collected.append(error.toString());
    }
    return object;
}

QImage QmlHarness::render(QQuickItem* item, QSize size, QColor background)
{
    if (!m_window)
        m_window = std::make_unique<QQuickWindow>();
    QQuickWindow& window = *m_window;
    window.setColor(background);
    window.resize(size);
    item->setParentItem(window.contentItem());
    window.show();
    QCoreApplication::processEvents();
    QImage image = window.grabWindow();
    item->setParentItem(nullptr);
    return image;
}

QStringList QmlHarness::warnings() const
{
    QMutexLocker lock(&warningsLock);
    return collected;
}

} // namespace pinora::testing
