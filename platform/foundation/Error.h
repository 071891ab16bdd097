#pragma once

#include <QString>

namespace pinora {

// A failure as it crosses module lines: a domain and an integer code, as the
// crash reporter and the logs record it, plus a message for people.
struct Error {
    QString domain;
    qint64 code = 0;
    QString message;

    friend bool operator==(const Error& a, const Error& b)
    {
        return a.domain == b.domain && a.code == b.code;
    }
};

namespace ErrorDomain {
// POSIX errno values: a busy lease is EBUSY here, a busy ledger lock ETIMEDOUT.
inline const QString posix = QStringLiteral("posix");
}

// An error from a POSIX errno value; EIO when the failing call left none.
Error posixError(int errnoValue, const QString& message = {});

} // namespace pinora
