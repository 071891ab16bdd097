/*
 * Records use of features in a defaults suite: a Boolean for each milestone, and a date each for
 * the keyboard and share extensions. A milestone's enum value picks its name from a table, and
 * key() builds the stored key from that name for writing and reading alike. The overloads without
 * a suite supply the app-group one and, for dates, the current time in UTC.
 */
#include "FeatureAdoption.h"

#include "AppGroup.h"
#include "DefaultsSuite.h"

namespace pinora::FeatureAdoption {

namespace {
// Indexed by enum value, so the names must follow the order of Milestone: menuBarPanel is 7 and
// takes the eighth name. A name left out would still compile and leave a null pointer at the end.
// Renaming an entry changes its key, and marks stored under the old one are no longer found.
constexpr std::array<const char*, allMilestones.size()> rawValues = {
    "paste",     "multiPaste",   "scan",         "search",   "edgeSwipe",    "reorder",
    "cardMove",  "menuBarPanel", "cardShortcut", "widget",   "imagesFolder", "folderEdit",
    "autoPaste", "colorCard",    "richTextCard", "linkCard", "imageCard",
};
} // namespace

QString rawValue(Milestone milestone)
{
    return QLatin1String(rawValues[std::size_t(milestone)]);
}

std::optional<Milestone> milestoneFromRawValue(QStringView raw)
{
    for (Milestone milestone : allMilestones) {
        if (raw == QLatin1String(rawValues[std::size_t(milestone)]))
            return milestone;
    }
    return std::nullopt;
}

QString key(Milestone milestone)
{
    return QStringLiteral("adoption.") + rawValue(milestone);
}

void record(Milestone milestone, DefaultsSuite& suite)
{
    // A value that is no Boolean reads as not reached, so it is replaced by true here.
    if (!has(milestone, suite))
        suite.setBool(key(milestone), true);
}

void record(Milestone milestone)
{
    record(milestone, AppGroup::defaults());
}

bool has(Milestone milestone, DefaultsSuite& suite)
{
    return suite.boolValue(key(milestone)).value_or(false);
}

bool has(Milestone milestone)
{
    return has(milestone, AppGroup::defaults());
}

QSet<Milestone> reachedMilestones(DefaultsSuite& suite)
{
    QSet<Milestone> reached;
    for (Milestone milestone : allMilestones) {
        if (has(milestone, suite))
            reached.insert(milestone);
    }
    return reached;
}

QSet<Milestone> reachedMilestones()
{
    return reachedMilestones(AppGroup::defaults());
}

QStringList storedKeys()
{
    QStringList keys;
    for (Milestone milestone : allMilestones)
        keys.append(key(milestone));
    // Date keys are listed by hand, while the milestone keys follow allMilestones.
    keys << keyboardSeenAtKey << shareSavedAtKey;
    return keys;
}

void recordKeyboardSeen(DefaultsSuite& suite, const QDateTime& now)
{
    const std::optional<QDateTime> seen = suite.date(keyboardSeenAtKey);
    // Both times are made local before their dates are compared. At two hours ahead of UTC, 21:30
    // and 22:30 UTC fall on different local days, so the second is written.
    if (seen && seen->toLocalTime().date() == now.toLocalTime().date())
        return;
    suite.setDate(keyboardSeenAtKey, now);
}

void recordKeyboardSeen()
{
    recordKeyboardSeen(AppGroup::defaults(), QDateTime::currentDateTimeUtc());
}

bool hasUsedKeyboard(DefaultsSuite& suite)
{
    return suite.date(keyboardSeenAtKey).has_value();
}

bool hasUsedKeyboard()
{
    return hasUsedKeyboard(AppGroup::defaults());
}

void recordShareSaved(DefaultsSuite& suite, const QDateTime& now)
{
    // Overwrites the date at each save, unlike the keyboard's.
    suite.setDate(shareSavedAtKey, now);
}

void recordShareSaved()
{
    recordShareSaved(AppGroup::defaults(), QDateTime::currentDateTimeUtc());
}

bool hasUsedShare(DefaultsSuite& suite)
{
    return suite.date(shareSavedAtKey).has_value();
}

bool hasUsedShare()
{
    return hasUsedShare(AppGroup::defaults());
}

} // namespace pinora::FeatureAdoption
