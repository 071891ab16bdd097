#pragma once

#include "SettingsRouter.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQmlEngine;

namespace pinora {

class SettingsEnvironment;

// The settings window of the program: at most one, made when it is first asked for and
// again after it was closed (so its panes and account state start afresh), shown, raised
// and given the keyboard by every request.
class SettingsScene : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program.")
public:
    SettingsScene(QQmlEngine& engine, SettingsEnvironment& environment, SettingsRouter& router,
                  QObject* parent = nullptr);
    ~SettingsScene() override;

    // Opens the window, on `rawPane` when it names one ("guides" …); an empty text keeps
    // the pane the window shows, or its first pane.
    Q_INVOKABLE void open(const QString& rawPane = QString());
    QQuickWindow* window() const { return m_window; }

    // The window a new settings window opens over (the main window); none, or one that is
    // hidden or minimised, centres it on the screen.
    void setAnchor(std::function<QWindow*()> anchor) { m_anchor = std::move(anchor); }
    // Where a new window of `size` opens: centred over `anchor` when there is one, else
    // centred in `available` (the screen's free area), and kept inside `available`.
    static QRect placement(QSize size, const std::optional<QRect>& anchor, const QRect& available);

    // The program's store launch (`isOpen`, `isUpdating`, the retry and the reset): while the
    // store is closed, a window made from now on shows the store-unavailable screen in place
    // of its panes.
    void setLibrary(QObject* library) { m_library = library; }
    // The store opened or changed: the account state of an open window is made again over
    // the services that came with it.
    void renewAccountState();

signals:
    void windowChanged();

private:
    QQuickWindow* make();
    void place(QQuickWindow& window) const;

    QQmlEngine& m_engine;
    QPointer<SettingsEnvironment> m_environment;
    QPointer<SettingsRouter> m_router;
    QPointer<QQuickWindow> m_window;
    std::function<QWindow*()> m_anchor;
    QPointer<QObject> m_library;
};

} // namespace pinora
