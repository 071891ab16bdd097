#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace pinora {
class DefaultsSuite;
}

// Which features the user has tried at least once, so that the daily hints can stop
// suggesting them, and when the keyboard and share extensions were last used. Everything
// lives in the shared app-group suite so that extensions can set their own marks. Values
// are only ever set here, never cleared; nothing here fails.
//
// Every operation takes the suite to use; the app-group suite is the one the program uses.
namespace pinora::FeatureAdoption {

enum class Milestone {
    paste,
    multiPaste,
    scan,
    search,
    edgeSwipe,
    reorder,
    cardMove,
    menuBarPanel,
    cardShortcut,
    widget,
    imagesFolder,
    folderEdit,
    autoPaste,
    colorCard,
    richTextCard,
    linkCard,
    imageCard,
};

inline constexpr std::array<Milestone, 17> allMilestones = {
    Milestone::paste,     Milestone::multiPaste,   Milestone::scan,
    Milestone::search,    Milestone::edgeSwipe,    Milestone::reorder,
    Milestone::cardMove,  Milestone::menuBarPanel, Milestone::cardShortcut,
    Milestone::widget,    Milestone::imagesFolder, Milestone::folderEdit,
    Milestone::autoPaste, Milestone::colorCard,    Milestone::richTextCard,
    Milestone::linkCard,  Milestone::imageCard,
};

// The case name: "paste", "menuBarPanel", …
QString rawValue(Milestone milestone);
// Exactly one of the 17 raw values, letter case included; nothing otherwise.
std::optional<Milestone> milestoneFromRawValue(QStringView raw);
// "adoption." followed by the raw value; holds true once the milestone is reached.
QString key(Milestone milestone);

inline const QString keyboardSeenAtKey = QStringLiteral("adoption.keyboardSeenAt");
inline const QString shareSavedAtKey = QStringLiteral("adoption.shareSavedAt");

// Marks the milestone reached; writes only the first time.
void record(Milestone milestone, DefaultsSuite& suite);
void record(Milestone milestone);
// A missing key, or one that holds no Boolean, reads as not reached.
bool has(Milestone milestone, DefaultsSuite& suite);
bool has(Milestone milestone);
QSet<Milestone> reachedMilestones(DefaultsSuite& suite);
QSet<Milestone> reachedMilestones();

// Every key written here: the milestone keys in declaration order, then the two dates.
QStringList storedKeys();

// Keeps the first moment of use of the latest day (in the local time zone) the keyboard
// extension was seen: the date is written at most once a day.
void recordKeyboardSeen(DefaultsSuite& suite, const QDateTime& now);
void recordKeyboardSeen();
// Only a stored date counts.
bool hasUsedKeyboard(DefaultsSuite& suite);
bool hasUsedKeyboard();

// Keeps the moment of the share extension's latest save.
void recordShareSaved(DefaultsSuite& suite, const QDateTime& now);
void recordShareSaved();
bool hasUsedShare(DefaultsSuite& suite);
bool hasUsedShare();

} // namespace pinora::FeatureAdoption
