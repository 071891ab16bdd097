#pragma once

#include "FeatureAdoption.h"
#include "GuideTopic.h"
#include "ShortcutCombo.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

namespace pinora {

// The tips of the day shown above the card grid; the raw values are the case names. The
// declaration order is the order of the candidate list.
enum class DailyHint {
    keyboard,
    widget,
    share,
    colorFormat,
    richTextFormat,
    linkFormat,
    imageCard,
    multiPaste,
    fidelity,
    imagesFolder,
    folderNames,
    pasteButton,
    search,
    reorder,
    moveCard,
    scan,
    edgeSwipe,
    recents,
    menuBarPanel,
    cardShortcuts,
    autoPaste,
    passwords,
    signIn,
};

namespace DailyHints {

// The account state a tip depends on.
enum class Plan { signedOut, signedIn, unknown };

// Where a tapped tip leads; the owner of the hints opens it.
struct Destination {
    enum class Kind {
        guide,
        syncAccess,
        pasteClipboard,
        newImage,
        scan,
        manageFolders,
        search,
        autoPasteSettings,
        shortcuts,
    };
    Kind kind = Kind::search;
    // For `guide` only.
    std::optional<GuideTopic> topic;

    friend bool operator==(const Destination&, const Destination&) = default;
};

// The adoption facts of the last refresh.
struct Signals {
    QSet<FeatureAdoption::Milestone> milestones;

    friend bool operator==(const Signals&, const Signals&) = default;
};

const std::array<DailyHint, 23>& all();

QString rawValue(DailyHint hint);
// Exactly a case name; nothing otherwise.
std::optional<DailyHint> fromRawValue(QStringView raw);

// "hint." followed by the raw value; the two tips that name a shortcut end in " %@".
QString textKey(DailyHint hint);
// The shortcut whose display text fills the placeholder of the tip's text, if any.
std::optional<ShortcutAction> shortcutInText(DailyHint hint);
// The tip's text with `shortcutText` (the user's current shortcut for shortcutInText)
// filled in.
QString text(DailyHint hint, const std::function<QString(ShortcutAction)>& shortcutText);

std::optional<Destination> destination(DailyHint hint);

// The tips offered today, in catalogue order: those whose feature is still unused, the
// three that are always offered, and the sign-in tip to a signed-out user.
QList<DailyHint> candidates(Plan plan, const QSet<FeatureAdoption::Milestone>& milestones);

// Today's tip: the candidates rotate by one a day, by the day's number, so a tip stays
// the whole day and the next day shows the next one. None while the plan is unknown.
std::optional<DailyHint> pick(Plan plan, const QSet<FeatureAdoption::Milestone>& milestones,
                              const QDate& day);

} // namespace DailyHints
} // namespace pinora
