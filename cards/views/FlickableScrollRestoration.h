#pragma once

#include "CardsScrollMemory.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace pinora {

// Keeps a card grid's position in the window's scroll memory: reads the geometry and the
// movement of a Flickable (a GridView or ListView) and scrolls it back to the remembered
// card when the grid is built again for the same folder. Cells report their frames to
// `ledger` through CardFrameTracking. Without a memory it does nothing.
class FlickableScrollRestoration : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(CardsScrollRestoration)
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY inputChanged)
    Q_PROPERTY(QObject* memory READ memory WRITE setMemory NOTIFY inputChanged)
    Q_PROPERTY(QObject* ledger READ ledger WRITE setLedger NOTIFY inputChanged)
    // The grid's scope as the card grid takes it: {"folder": id} or {"smart": raw value}.
    Q_PROPERTY(QVariant scope READ scopeValue WRITE setScopeValue NOTIFY inputChanged)
public:
    explicit FlickableScrollRestoration(QObject* parent = nullptr);
    ~FlickableScrollRestoration() override;

    QQuickItem* flickable() const { return m_flickable; }
    void setFlickable(QQuickItem* flickable);
    QObject* memory() const;
    void setMemory(QObject* memory);
    QObject* ledger() const;
    void setLedger(QObject* ledger);
    QVariant scopeValue() const;
    void setScopeValue(const QVariant& value);

    void classBegin() override {}
    void componentComplete() override;

    // The geometry counted from where the content begins.
    ScrollMetrics metrics() const;
    qreal origin() const;

signals:
    void inputChanged();

private slots:
    void geometryChanged();
    void movementChanged();

private:
    void start();
    void stop();
    CardsScrollRestoration::Phase currentPhase() const;

    QPointer<QQuickItem> m_flickable;
    QPointer<CardsScrollMemory> m_memory;
    QPointer<CardFrameLedger> m_ledger;
    std::optional<CardScope> m_scope;
    bool m_complete = false;
    bool m_opened = false;
    CardsScrollRestoration::Phase m_phase = CardsScrollRestoration::Phase::idle;
    std::unique_ptr<CardsScrollRestoration> m_restoration;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace pinora
