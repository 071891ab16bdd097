#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace pinora {

class DefaultsSuite;

// How far this device has pulled, kept in the standard preferences of the process (not
// the app group's): the cursor of the last applied page and the time of the last complete
// pull. Without them the next round pulls everything.
namespace SyncProgress {

inline const QString cursorKey = QStringLiteral("sync.cursor");
inline const QString lastSuccessfulAtKey = QStringLiteral("sync.lastSuccessfulAt");

// A missing key, or a value that is not a date, reads as none.
std::optional<QDateTime> lastSuccessfulSyncDate(const DefaultsSuite& standard);
// None removes the key.
void setLastSuccessfulSyncDate(DefaultsSuite& standard, const std::optional<QDateTime>& date);
// Removes the cursor, then the last success.
void clear(DefaultsSuite& standard);

// The same over the program's standard suite.
std::optional<QDateTime> lastSuccessfulSyncDate();
void setLastSuccessfulSyncDate(const std::optional<QDateTime>& date);
void clear();

} // namespace SyncProgress
} // namespace pinora
