#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// For programs that stand beside Pinora (the widget): a "pinora://" link goes to the
// running Pinora through its bus name, without claiming that name; when no Pinora runs,
// Pinora is started with the link, as the desktop's link handler would.
namespace pinora::LinkHandOff {

enum class Outcome {
    // The running Pinora took the link.
    handed,
    // No Pinora answered on the bus (or there is no bus); `program` was started with it.
    started,
    // A running Pinora refused the link, or `program` could not be started.
    failed,
};

// Never waits on the calling thread.
QCoro::Task<Outcome> open(QString link, QString program, QString serviceName);

} // namespace pinora::LinkHandOff
