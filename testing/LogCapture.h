#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace pinora::testing {

// Collects the log lines written while it lives, as "<category>: <message>", and lets
// them through to the previous handler too. One at a time; GUI thread.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // The lines of one category area ("store", "deeplink", …), without the category.
    QStringList lines(const char* area) const;
    void clear();
};

} // namespace pinora::testing
