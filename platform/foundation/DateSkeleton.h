#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace pinora::DateSkeleton {

// The wall-clock fields of a local time, formatted by an ICU skeleton ("MMMdjmm") so the
// locale picks the order, separators and hour cycle: "Mar 8, 2:05 PM" in English,
// "8. März, 14:05" in German. Nothing when ICU has no data for the locale.
std::optional<QString> format(const QDateTime& local, const QLocale& locale,
                              const char* skeleton);

} // namespace pinora::DateSkeleton
