#pragma once

#include <QObject>
#include <QString>

namespace pinora {

// One running Pinora per user session. The first start becomes the primary instance and
// listens; a later start finds it, hands over what it was started for (a raise of the
// main window, or a "pinora://" link) and exits.
//
// Who may call is settled by the channel itself: the session bus is the user's own, and
// requests are accepted only through the program's bus name.
class AppInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        // This process owns the name and hears raises and links from now on.
        primary,
        // Another process owns the name; hand it the request and exit.
        secondary,
        // There is no channel at all (no session bus): run alone.
        alone,
    };

    // The longest link accepted; anything longer is refused before it is routed.
    static constexpr int maxLinkLength = 8192;

    using QObject::QObject;

    // Tries to become the primary instance. Decided once; later calls give the same role.
    virtual Role claim() = 0;

    // As a secondary instance: asks the primary to show its main window. False when the
    // primary could not be reached or refused.
    virtual bool raisePrimary() = 0;
    // As a secondary instance: hands `link` to the primary. False when the primary could
    // not be reached or refused the link.
    virtual bool handLink(const QString& link) = 0;

signals:
    // Heard by the primary instance, on its GUI thread.
    void raiseRequested();
    void linkReceived(const QString& link);
};

} // namespace pinora
