#pragma once

#include "ToastCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace pinora {

// A one-shot timer on the monotonic clock, so tests can stand in a timer of their own.
class DisplayTimer {
public:
    virtual ~DisplayTimer() = default;
    // Replaces any running wait.
    virtual void start(std::chrono::milliseconds wait, std::function<void()> done) = 0;
    virtual void stop() = 0;
};

// How long a banner stays: six seconds for a problem; for a finished operation one and
// a half seconds under 25 characters (as the user counts them), three from 25 on.
std::chrono::milliseconds toastDisplayTime(const QString& message, ToastCenter::Tone tone);

// The host side of a window's toast: each new presentation is announced to the screen
// reader and hidden again after its display time, unless a newer presentation came in
// meanwhile. A stale wait that fires late finds another presentation and hides nothing.
class ToastDisplay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(pinora::ToastCenter* center READ center WRITE setCenter NOTIFY centerChanged)

public:
    using Announce = std::function<void(const QString&)>;

    // A Qt timer, and announcements through the process's screen-reader announcer.
    explicit ToastDisplay(QObject* parent = nullptr);
    ToastDisplay(std::unique_ptr<DisplayTimer> timer, Announce announce, QObject* parent = nullptr);
    ~ToastDisplay() override;

    ToastCenter* center() const { return m_center; }
    void setCenter(ToastCenter* center);

signals:
    void centerChanged();

private:
    void presentationChanged();

    QPointer<ToastCenter> m_center;
    std::unique_ptr<DisplayTimer> m_timer;
    Announce m_announce;
};

} // namespace pinora
