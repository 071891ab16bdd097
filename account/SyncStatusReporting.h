#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace pinora {

// The sync issue as the user is told about it, derived from the engine's last error,
// the backend's maintenance state and whether someone is signed in. Codes that describe
// the user's situation rather than a failure (signed out, offline) are no issue.
//
// GUI thread only. `changed` is emitted whenever any of the values may have changed.
class SyncStatusReporting : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Nothing while a sign-out reset runs; "maintenance_mode" during maintenance;
    // otherwise the engine's last error code unless it is a state rather than a failure.
    virtual std::optional<QString> issueCode() const = 0;
    // No round running and an issue code present.
    virtual bool hasIssue() const = 0;
    // The maintenance text, or the issue text for the code.
    virtual QString issueMessage() const = 0;
    // Like issueMessage, but an unknown code gives the generic text and a line naming
    // the code.
    virtual QString detailedIssueMessage() const = 0;

signals:
    void changed();
};

} // namespace pinora
