#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// A card's place in its folder: 18 decimal digits, so text order is numeric order and
// the store sorts keys as text. Keys are spaced a step apart so a card can go before,
// after or between others without touching its neighbours.
namespace pinora::SortKeys {

inline constexpr qint64 base = 100'000'000'000'000'000;
inline constexpr qint64 step = 1'000'000'000;
inline constexpr int width = 18;
inline constexpr qint64 maxValue = 999'999'999'999'999'999;

// `n` as a key, negative numbers as 0.
QString pad(qint64 n);

// The number of a valid key; nothing for anything but exactly 18 ASCII digits.
std::optional<qint64> value(QStringView key);

// A key one step in front of `minKey`, the smallest key of the folder (base for a
// folder without keys). Floors at 0; callers check hasFrontRoom and renumber first.
QString front(std::optional<qint64> minKey);
bool hasFrontRoom(std::optional<qint64> minKey);

// A key strictly between the card before and the card after the place, or after the
// last / before the first when one side is missing. Nothing when there is no room or a
// given key is unreadable: the folder then needs renumbering.
std::optional<QString> between(const std::optional<QString>& before,
                               const std::optional<QString>& after);

} // namespace pinora::SortKeys
