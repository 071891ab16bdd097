/*
 * Loads inline QML on one engine, draws items through one reused window, and inspects live object
 * trees for text formats and for motion that does not stop. Warnings reach a list shared by the
 * whole process: the constructor empties it and installs collect() as Qt's message handler,
 * create() adds load errors to it, and the destructor puts the former handler back. Because that
 * list and the saved handler are file-wide, one harness should be gone before the next is made.
 * The tree inspections are static and need no harness.
 */
#include "QmlHarness.h"

#include <QCoreApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPointer>
#include <QSet>
#include <QtCore/qtestsupport_core.h>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_ClipUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AppUIPlugin)

namespace pinora::testing {
namespace {

// Guards `collected`, since Qt calls the message handler on whichever thread logs.
QMutex warningsLock;
QStringList collected;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&warningsLock);
        collected.append(message);
    }
    // The lock is released by now, so a slow previous handler does not hold up warnings() or
    // another thread's message.
    if (previousHandler)
        previousHandler(type, context, message);
}

void collectLayouts(QQuickItem* item, QmlHarness::TextLayouts& into)
{
    // Text, Label, TextEdit and the controls' inner labels all carry a text format.
    if (item->metaObject()->indexOfProperty("textFormat") >= 0) {
        const QString text = item->property("text").toString();
        const int format = item->property("textFormat").toInt();
        // Text left on AutoText goes into at most one list: "<b>b</b>" counts as markup, while a
        // plain word is in neither list because its format was not fixed.
        const bool guessed = format == Qt::AutoText && Qt::mightBeRichText(text);
        if (format == Qt::PlainText)
            into.literal.append(text);
        else if (format != Qt::AutoText || guessed)
            into.markup.append(text);
    }
    // Visual children are followed, so rows and loaded items are reached whoever owns them as
    // QObjects.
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

namespace {

bool isAnimation(const QObject* object)
{
    // Asked by class name because Qt keeps this type in its private headers.
    return object->inherits("QQuickAbstractAnimation");
}

// Runs until stopped: loops forever, or holds an animation that does.
bool isEndless(const QObject* animation)
{
    // Animation.Infinite reads back as the animation framework's own -1.
    if (animation->property("loops").toInt() < 0)
        return true;
    // A group that runs once is still endless when something inside it loops forever, so nested
    // animations are searched to any depth.
    for (const QObject* child : animation->children()) {
        if (isAnimation(child) && isEndless(child))
            return true;
    }
    return false;
}

QString describe(const QObject* object)
{
    // The nearest named one above it; a Repeater's rows have only a visual parent.
    const QObject* owner = object;
    // An object with a name of its own is its own owner. An unnamed timer in a Rectangle named
    // "card" reads like: QQmlTimer in QQuickRectangle "card". With no named object above, the
    // owner shows as - with an empty name.
    while (owner && owner->objectName().isEmpty()) {
        const auto* item = qobject_cast<const QQuickItem*>(owner);
        owner = owner->parent() ? owner->parent() : item ? item->parentItem() : nullptr;
    }
    return QStringLiteral("%1 in %2 \"%3\"")
        .arg(QLatin1String(object->metaObject()->className()),
             owner ? QLatin1String(owner->metaObject()->className()) : QLatin1String("-"),
             owner ? owner->objectName() : QString());
}

void collectRestless(QObject* object, QSet<QObject*>& seen, QStringList& into)
{
    // Most items are both a QObject child and a visual child of the same parent; without `seen`
    // they would be listed twice. Null stands for an object that went while its siblings were
    // read.
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    // An object without this property reads as false. Running animations that end by themselves
    // are left out below.
    const bool running = object->property("running").toBool();
    if (running && (object->inherits("QQmlTimer") || object->inherits("QQuickBusyIndicator") ||
                    (isAnimation(object) && isEndless(object))))
        into.append(describe(object));
    if (object->property("isPolling").toBool())
        into.append(describe(object));
    // A Loader's item or a Repeater's rows need not be QObject children of what shows them.
    // Reading a property can run a binding that makes or drops objects: the lists are
    // copied, and what went meanwhile is passed over.
    QList<QPointer<QObject>> below;
    for (QObject* child : QObjectList(object->children()))
        below.append(child);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : QList<QQuickItem*>(item->childItems()))
            below.append(child);
    }
    for (const QPointer<QObject>& child : below)
        collectRestless(child.data(), seen, into);
}

} // namespace

QStringList QmlHarness::restlessMotion(QObject* root)
{
    QSet<QObject*> seen;
    QStringList restless;
    collectRestless(root, seen, restless);
    return restless;
}

QStringList QmlHarness::motionWhileAway(QQuickWindow& window, const QString& motion)
{
    QStringList failures;
    // Waits up to five seconds with the event loop running, reading the tree afresh each time, and
    // passes once `motion` occurs somewhere in the joined lines.
    const auto expectMoving = [&](const QString& when) {
        // Some motion starts a moment after its view shows (a cat rises first).
        if (!QTest::qWaitFor([&] { return restlessMotion(&window).join(u'\n').contains(motion); },
                             5000))
            failures.append(QStringLiteral("%1: no %2 in [%3]")
                                .arg(when, motion, restlessMotion(&window).join(QStringLiteral("; "))));
    };
    // Looks once, without waiting: motion has to stop as part of the change of visibility itself,
    // not some time later.
    const auto expectResting = [&](const QString& when) {
        const QStringList restless = restlessMotion(&window);
        if (!restless.isEmpty())
            failures.append(when + QStringLiteral(": ") + restless.join(QStringLiteral("; ")));
    };
    // Each step away follows a check that the motion ran, so resting is not reported for something
    // that had never started.
    window.show();
    expectMoving(QStringLiteral("shown"));
    window.showMinimized();
    expectResting(QStringLiteral("minimized"));
    window.showNormal();
    expectMoving(QStringLiteral("shown again"));
    window.hide();
    expectResting(QStringLiteral("hidden"));
    window.show();
    expectMoving(QStringLiteral("shown once more"));
    return failures;
}

QObject* QmlHarness::madeOnDemand(QObject* root, const QString& name)
{
    QObject* onDemand = root ? root->findChild<QObject*>(name) : nullptr;
    QVariant made;
    // A QML function without a declared return type hands back a QVariant, so the call has to ask
    // for one. If nothing was found or the call fails, `made` stays invalid and the result is
    // null.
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
        // Qt takes this setting only before the first QQuickWindow exists, so a test must not make
        // a window ahead of its first harness.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software);
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QMutexLocker lock(&warningsLock);
    // Emptied before the handler goes in, so a harness starts without the warnings of an earlier
    // one.
    collected.clear();
    previousHandler = qInstallMessageHandler(collect);
}

QmlHarness::~QmlHarness()
{
    // This runs before the members are destroyed, so messages printed while the window and engine
    // go down are not collected.
    qInstallMessageHandler(previousHandler);
}

std::unique_ptr<QObject> QmlHarness::create(const QString& qml)
{
    QQmlComponent component(&m_engine);
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/harness/Inline.qml")));
    // The caller owns the object and must let it go before the harness, whose engine it runs on.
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
    // Sets the visual parent only; ownership stays with the caller. The item keeps its own size,
    // whatever the window's.
    item->setParentItem(window.contentItem());
    window.show();
    // Lets the pending show and resize events arrive before the window is grabbed.
    QCoreApplication::processEvents();
    QImage image = window.grabWindow();
    // Taken out again, or the next picture would show this item as well.
    item->setParentItem(nullptr);
    return image;
}

QStringList QmlHarness::warnings() const
{
    QMutexLocker lock(&warningsLock);
    return collected;
}

} // namespace pinora::testing
