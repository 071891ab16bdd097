#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <memory>

class QQuickItem;
class QQuickWindow;

namespace pinora::testing {

// A QML engine that sees the kit's modules, and records every warning the engine or
// the views print while it lives, so a binding error fails the test that caused it.
class QmlHarness {
public:
    QmlHarness();
    ~QmlHarness();

    QQmlEngine& engine() { return m_engine; }

    // Creates the object of an inline QML document; nothing, with the errors in
    // warnings(), when it does not load.
    std::unique_ptr<QObject> create(const QString& qml);

    // Shows `item` alone in a window of `size` and grabs what the software renderer drew.
    QImage render(QQuickItem* item, QSize size, QColor background = Qt::transparent);

    QStringList warnings() const;

    // How the text items at or below `item` lay out what they show: `markup` holds the
    // texts laid out as rich or styled text (a text item left to guess counts when its text
    // looks like markup), `literal` those laid out as plain text.
    struct TextLayouts {
        QStringList markup;
        QStringList literal;
    };
    static TextLayouts textLayouts(QQuickItem* item);

    // The names a view must show as written: markup, entities, a mnemonic mark, a
    // right-to-left name, a long one and an empty one.
    static QStringList hostileNames();

    // What keeps the program awake at or below `root`: running timers, running animations
    // that never end by themselves (an infinite loop, or one inside them), running busy
    // indicators and polls (an `isPolling` that is true). One line each, naming it and the
    // item it sits in; empty when all of it rests.
    static QStringList restlessMotion(QObject* root);

    // Shows `window`, minimizes it, shows it again, hides it and shows it once more: what
    // `motion` names (a part of a line of restlessMotion) must run whenever it shows, and
    // nothing may while it is away. What went otherwise, one line a step; empty when all held.
    static QStringList motionWhileAway(QQuickWindow& window, const QString& motion);

    // What the OnDemand named `name` under `root` makes, made now if it was not yet; null
    // without such an OnDemand.
    static QObject* madeOnDemand(QObject* root, const QString& name);

private:
    QQmlEngine m_engine;
    // One window for every picture: Qt 6.4's software renderer can crash drawing a shape
    // that moved to another window after it was drawn in a first one.
    std::unique_ptr<QQuickWindow> m_window;
};

} // namespace pinora::testing
