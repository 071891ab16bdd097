/*
 * Computes the fixed-width decimal keys that order cards, using plain integer arithmetic between
 * parsing and padding. A new key goes one step beyond an end or halfway between two neighbours;
 * between() returns nothing when that leaves no usable key.
 */
#include "SortKeys.h"

namespace pinora::SortKeys {

namespace {

// The first key value that still leaves a full step (and a key of at least 1) in front.
constexpr qint64 lowestWithFrontRoom = step + 1;
constexpr qint64 highestWithEndRoom = maxValue - step;

} // namespace

QString pad(qint64 n)
{
    // Padding only lengthens, so a number above maxValue would come out wider than a key.
    return QString::number(qMax<qint64>(n, 0)).rightJustified(width, u'0');
}

std::optional<qint64> value(QStringView key)
{
    if (key.size() != width) {
        return std::nullopt;
    }
    // Eighteen digits fit in a qint64, so this can't overflow.
    qint64 n = 0;
    for (QChar c : key) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

bool hasFrontRoom(std::optional<qint64> minKey)
{
    if (!minKey) {
        return true;
    }
    // One unsigned comparison covers both ends; negative keys wrap to huge values.
    return quint64(*minKey) - quint64(lowestWithFrontRoom) <
           quint64(maxValue - lowestWithFrontRoom + 1);
}

QString front(std::optional<qint64> minKey)
{
    if (!minKey) {
        return pad(base);
    }
    return pad(*minKey <= step ? 0 : *minKey - step);
}

std::optional<QString> between(const std::optional<QString>& before,
                               const std::optional<QString>& after)
{
    if (!before && !after) {
        return pad(base);
    }
    if (!after) {
        const std::optional<qint64> b = value(*before);
        if (!b || *b > highestWithEndRoom) {
            return std::nullopt;
        }
        return pad(*b + step);
    }
    const std::optional<qint64> a = value(*after);
    if (!before) {
        if (!a || *a < lowestWithFrontRoom) {
            return std::nullopt;
        }
        return pad(*a - step);
    }
    const std::optional<qint64> b = value(*before);
    if (!a || !b) {
        return std::nullopt;
    }
    // Halving the gap avoids adding two large keys. For 10 and 14 it gives 12; for 10 and 11 it
    // gives 10, which the strict check refuses, as it does equal or reversed neighbours.
    const qint64 middle = *b + (*a - *b) / 2;
    if (!(*b < middle && middle < *a)) {
        return std::nullopt;
    }
    return pad(middle);
}

} // namespace pinora::SortKeys
