#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>

class QQuickItem;
class QQuickWindow;

namespace pinora {

// Tells once when the main window has put its first page of cards on the screen: after the
// first frame whose scene held the card grid with cells in it has been swapped. Logs
// "first page drawn" with the time since the process started, which is what start-up is
// measured by. A window that never shows cards (onboarding, an empty folder, the store
// unavailable) never tells.
class FirstPageSignal final : public QObject {
    Q_OBJECT
public:
    explicit FirstPageSignal(QQuickWindow& window, QObject* parent = nullptr);

    bool hasFired() const { return m_fired; }

signals:
    void firstPageDrawn();

private:
    // Runs while the GUI thread waits for the scene to be taken over by the renderer.
    void noteScene();
    void noteSwap();
    void fire();

    QPointer<QQuickWindow> m_window;
    // Set when the scene being rendered holds cards; read where the frame is swapped, which
    // may be the render thread.
    std::atomic_bool m_sceneHasCards = false;
    std::atomic_bool m_swapSeen = false;
    bool m_fired = false;
};

} // namespace pinora
