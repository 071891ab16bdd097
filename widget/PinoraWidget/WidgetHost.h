#pragma once

#include "QuickCopyTimeline.h"
#include "StoreChangeWatch.h"
#include "WidgetInstanceSettings.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace pinora {

// The widget program's state: one frameless window per placed widget, each with its own
// timeline, the gallery that adds widgets, and the configuration and menu of each. All
// widgets reload together when the reload signal comes, when the store's files change,
// and each on its own when its window is shown again.
class WidgetHost : public QObject {
    Q_OBJECT
public:
    explicit WidgetHost(QString pinoraProgram, QObject* parent = nullptr);
    ~WidgetHost() override;

    // Opens the recorded widgets; the gallery instead when none is recorded.
    void start();
    void showGallery();

private slots:
    // From the gallery's buttons and the configuration's choices.
    void addWidget(const QString& family);
    void folderChosen(const QString& folderID);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed {
        WidgetInstanceSettings settings;
        std::unique_ptr<QuickCopyTimeline> timeline;
        std::unique_ptr<QQuickView> view;
        QTimer positionSave;
        bool exposed = false;
    };

    QuickCopyTimeline::Services services();
    void place(const WidgetInstanceSettings& settings);
    void reloadAll();
    // Moves every widget that is off all screens back onto the nearest one.
    void bringIntoReach();
    void releaseGallery();
    void showMenu(Placed& placed, const QPoint& at);
    void configure(const QUuid& id);
    QCoro::Task<void> openConfiguration(QUuid id);
    void remove(const QUuid& id);
    void save(const WidgetInstanceSettings& settings);
    Placed* find(QObject* window);

    const QString m_pinoraProgram;
    // Record files are written off the GUI thread.
    QThreadPool m_recordWrites;
    QQmlEngine m_engine;
    std::vector<std::unique_ptr<Placed>> m_placed;
    // The gallery's views refer to its sample timelines: they go after it.
    std::vector<std::unique_ptr<QuickCopyTimeline>> m_previews;
    std::unique_ptr<QQuickView> m_gallery;
    QHash<QUuid, QPointer<QQuickView>> m_configurations;
    std::unique_ptr<StoreChangeWatch> m_storeWatch;
};

} // namespace pinora
