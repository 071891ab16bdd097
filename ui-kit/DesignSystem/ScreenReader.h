#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace pinora {

// Asks the screen reader to speak a message. Qt 6.4 has no announcement request, so each
// window places an AnnouncementRegion, an accessible alert that takes the text and shows
// itself, which screen readers speak at once. One announcer per process, as the
// desktop's screen reader is one per session.
class ScreenReader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString lastAnnouncement READ lastAnnouncement NOTIFY announcementRequested)

public:
    // Alerts interrupt what the screen reader is saying, as a high-priority request.
    static constexpr int highPriority = 90;

    static ScreenReader* instance();
    static ScreenReader* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Does nothing for an empty text.
    static void announce(const QString& text);
    Q_INVOKABLE void post(const QString& text);

    QString lastAnnouncement() const { return m_last; }

signals:
    void announcementRequested(const QString& text, int priority);

private:
    explicit ScreenReader(QObject* parent = nullptr) : QObject(parent) {}

    QString m_last;
};

} // namespace pinora
