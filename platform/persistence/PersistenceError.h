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
    // The record of an object was removed from the store by another connection: a save
    // that changes it, or a read of what had not loaded, fails.
    recordGone = 6,
    // An object registered with one context inserted into another.
    foreignObject = 7,
    // The disk holds too little free space for the work asked (checked before it starts).
    insufficientSpace = 8,
    // The store file is not there, and the open was one that may not make it.
    storeMissing = 9,
};

// SQLite's SQLITE_FULL, in the low byte of its extended result codes.
inline constexpr qint64 sqliteFull = 13;

inline Error make(Code code, const QString& message)
{
    return Error{domain, code, message};
}

// The disk ran out of room, or would have: freeing space, not a new store, is the way out.
inline bool isShortOfSpace(const Error& error)
{
    if (error.domain == sqliteDomain)
        return (error.code & 0xff) == sqliteFull;
    return error.domain == domain && error.code == insufficientSpace;
}

} // namespace pinora::PersistenceError
