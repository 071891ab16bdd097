#pragma once

#include "ManualSyncFlow.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace pinora {

// What the toolbar's sync button shows and does: its label by the flow's button state,
// whether it spins, the error or success badge, the details popover of a failed round,
// and the success mark that stays for five seconds after each successful round.
//
// The mark runs from the end the engine recorded, not from when the button learned of
// it, and never longer than five seconds: an end stamped in the future (the wall clock
// was set back since) still shows the mark for five seconds at most, and the wait is
// timed on the monotonic clock.
//
// GUI thread only. `changed` is emitted only when something the button shows changed.
class SyncStatusButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(pinora::ManualSyncFlow* flow READ flow WRITE setFlow NOTIFY flowChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool hasIssue READ hasIssue NOTIFY changed)
    Q_PROPERTY(Badge badge READ badge NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool hasRecentSuccess READ hasRecentSuccess NOTIFY changed)
    Q_PROPERTY(bool showSyncDetails READ showSyncDetails NOTIFY changed)
    Q_PROPERTY(QString detailsTitle READ detailsTitle NOTIFY changed)
    Q_PROPERTY(QString detailsMessage READ detailsMessage NOTIFY changed)
    Q_PROPERTY(QString detailsCode READ detailsCode NOTIFY changed)
    Q_PROPERTY(bool detailsShowsIssue READ detailsShowsIssue NOTIFY changed)

public:
    enum class Badge { None, Error, Success };
    Q_ENUM(Badge)

    static constexpr int successMarkMilliseconds = 5000;

    explicit SyncStatusButtonModel(QObject* parent = nullptr);

    ManualSyncFlow* flow() const { return m_flow; }
    void setFlow(ManualSyncFlow* flow);

    // The wall clock the engine's end stamps are compared with (tests fix it).
    void setWallClock(std::function<QDateTime()> now);

    bool busy() const;
    bool enabled() const { return !busy() && !isResetting(); }
    bool hasIssue() const;
    Badge badge() const;
    bool showsRecentSuccess() const;
    QString label() const;
    QString value() const;
    QString tooltip() const;
    QString hint() const;
    bool hasRecentSuccess() const { return m_hasRecentSuccess; }
    bool showSyncDetails() const { return m_showSyncDetails; }
    QString detailsTitle() const;
    QString detailsMessage() const;
    QString detailsCode() const;
    bool detailsShowsIssue() const;
    // How long the running success mark has left; nothing when none runs.
    std::optional<int> successMarkRemainingMilliseconds() const;

    // A click always syncs (or asks for sign-in); it never opens the details.
    Q_INVOKABLE void click();
    // The context menu's and the accessibility action's "details", offered only with an
    // issue.
    Q_INVOKABLE void openDetails();
    Q_INVOKABLE void closeDetails();
    // The popover's retry: closes it first, then syncs.
    Q_INVOKABLE void retryFromDetails();

signals:
    void flowChanged();
    void changed();

private:
    // Every value the button shows, to tell a real change from a repeat.
    QVariantList shown() const;
    void update();
    void restartSuccessMark();
    bool isResetting() const;

    QPointer<ManualSyncFlow> m_flow;
    QList<QMetaObject::Connection> m_connections;
    std::function<QDateTime()> m_wallNow;
    QTimer m_successTimer;
    bool m_hasRecentSuccess = false;
    bool m_showSyncDetails = false;
    QVariantList m_lastShown;
};

} // namespace pinora
