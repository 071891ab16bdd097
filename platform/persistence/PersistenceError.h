#pragma once

#include "Error.h"

namespace pinora::PersistenceError {

// SQLite's own failures: the code is SQLite's extended result code.
inline const QString sqliteDomain = QStringLiteral("sqlite");
// Failures of the persistence layer itself.
inline const QString domain = QStringLiteral("persistence");

enum Code {
    // The store file holds another schema, or data this version cannot read.
    incompatibleSchema = 1,
    // The store file has no schema yet and the container may not write one.
    missingSchema = 2,
    // A save through a container whose configuration does not allow saving.
    saveNotAllowed = 3,
    // The store files are still open in this process.
    storeStillOpen = 4,
    // A configuration that names no store.
    invalidConfiguration = 5,
};

inline Error make(Code code, const QString& message)
{
    return Error{domain, code, message};
}

} // namespace pinora::PersistenceError
