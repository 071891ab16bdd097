/*
 * Holds the fixed catalogue of tips and picks one for a given day. Each entry joins a tip to its
 * raw name, the rule for offering it and where a tap leads; the lookups by tip index this table,
 * while candidates filters it by account state and reached milestones, and pick rotates through
 * what is left. Nothing here changes after the tables are built, so the result depends on the
 * arguments alone.
 */
#include "DailyHint.h"

#include "L10n.h"

namespace pinora::DailyHints {

namespace {

using M = FeatureAdoption::Milestone;

// When a tip is offered: while a milestone is unreached, always, never, or signed out.
struct Offer {
    enum class Rule { unlessMilestone, always, never, signedOutOnly };
    Rule rule;
    // Read under unlessMilestone only; the other rules carry this default without using it.
    M milestone = M::paste;
};

struct Entry {
    DailyHint hint;
    // Serves both as the tip's raw value and as part of its text key, so renaming one changes
    // both.
    const char* raw;
    Offer offer;
    std::optional<Destination> destination;
};

constexpr Offer unless(M milestone)
{
    return {Offer::Rule::unlessMilestone, milestone};
}
constexpr Offer always{Offer::Rule::always};
constexpr Offer never{Offer::Rule::never};

Destination to(Destination::Kind kind)
{
    return {kind, std::nullopt};
}
Destination guide(GuideTopic topic)
{
    return {Destination::Kind::guide, topic};
}

using K = Destination::Kind;

// The entries must stand in the enum's declaration order, because entry() uses the enum value as
// an index. A new tip needs its row at the same position, and the array sizes here and in all()
// raised with it.
const std::array<Entry, 23>& catalogue()
{
    static const std::array<Entry, 23> entries = {{
        {DailyHint::keyboard, "keyboard", never, guide(GuideTopic::keyboard)},
        {DailyHint::widget, "widget", never, guide(GuideTopic::widget)},
        {DailyHint::share, "share", never, guide(GuideTopic::share)},
        {DailyHint::colorFormat, "colorFormat", unless(M::colorCard), std::nullopt},
        {DailyHint::richTextFormat, "richTextFormat", unless(M::richTextCard), std::nullopt},
        {DailyHint::linkFormat, "linkFormat", unless(M::linkCard), std::nullopt},
        {DailyHint::imageCard, "imageCard", unless(M::imageCard), to(K::newImage)},
        {DailyHint::multiPaste, "multiPaste", unless(M::multiPaste), std::nullopt},
        {DailyHint::fidelity, "fidelity", always, std::nullopt},
        {DailyHint::imagesFolder, "imagesFolder", unless(M::imagesFolder), to(K::manageFolders)},
        {DailyHint::folderNames, "folderNames", unless(M::folderEdit), to(K::manageFolders)},
        {DailyHint::pasteButton, "pasteButton", unless(M::paste), to(K::pasteClipboard)},
        {DailyHint::search, "search", unless(M::search), to(K::search)},
        {DailyHint::reorder, "reorder", unless(M::reorder), std::nullopt},
        {DailyHint::moveCard, "moveCard", unless(M::cardMove), std::nullopt},
        {DailyHint::scan, "scan", never, to(K::scan)},
        {DailyHint::edgeSwipe, "edgeSwipe", never, std::nullopt},
        {DailyHint::recents, "recents", always, std::nullopt},
        {DailyHint::menuBarPanel, "menuBarPanel", unless(M::menuBarPanel),
         guide(GuideTopic::menuBar)},
        {DailyHint::cardShortcuts, "cardShortcuts", unless(M::cardShortcut), to(K::shortcuts)},
        {DailyHint::autoPaste, "autoPaste", unless(M::autoPaste), to(K::autoPasteSettings)},
        {DailyHint::passwords, "passwords", always, std::nullopt},
        {DailyHint::signIn, "signIn", {Offer::Rule::signedOutOnly}, to(K::syncAccess)},
    }};
    return entries;
}

const Entry& entry(DailyHint hint)
{
    return catalogue()[size_t(hint)];
}

// The plan matters to signedOutOnly alone, so an unknown plan merely leaves the sign-in tip out
// here; pick is what withholds every tip in that case.
bool isOffered(const Offer& offer, Plan plan, const QSet<M>& milestones)
{
    switch (offer.rule) {
    case Offer::Rule::unlessMilestone:
        return !milestones.contains(offer.milestone);
    case Offer::Rule::always:
        return true;
    case Offer::Rule::never:
        return false;
    case Offer::Rule::signedOutOnly:
        return plan == Plan::signedOut;
    }
    // Reached only by a value outside the enum, which counts as not offered.
    return false;
}

} // namespace

const std::array<DailyHint, 23>& all()
{
    // Built from the catalogue on the first call, so the two lists can't differ in order.
    static const std::array<DailyHint, 23> hints = [] {
        std::array<DailyHint, 23> list{};
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = catalogue()[i].hint;
        return list;
    }();
    return hints;
}

QString rawValue(DailyHint hint)
{
    return QString::fromLatin1(entry(hint).raw);
}

std::optional<DailyHint> fromRawValue(QStringView raw)
{
    // The comparison is case-sensitive: "search" finds its tip, "Search" finds none.
    for (const Entry& e : catalogue())
        if (raw == QLatin1String(e.raw))
            return e.hint;
    return std::nullopt;
}

std::optional<ShortcutAction> shortcutInText(DailyHint hint)
{
    switch (hint) {
    case DailyHint::menuBarPanel:
        return ShortcutAction::menuBarPanel;
    case DailyHint::cardShortcuts:
        return ShortcutAction::cardSlots;
    default:
        return std::nullopt;
    }
}

QString textKey(DailyHint hint)
{
    const QString key = QStringLiteral("hint.") + rawValue(hint);
    // The placeholder is part of the key itself, as in "hint.menuBarPanel %@", so a tip added to
    // shortcutInText also needs its text stored under the longer key.
    return shortcutInText(hint) ? key + QStringLiteral(" %@") : key;
}

QString text(DailyHint hint, const std::function<QString(ShortcutAction)>& shortcutText)
{
    const auto action = shortcutInText(hint);
    if (!action)
        return l10n::text(textKey(hint));
    // Without a callback the placeholder is filled with an empty string, since calling an empty
    // std::function would throw.
    return l10n::tr(textKey(hint), shortcutText ? shortcutText(*action) : QString());
}

std::optional<Destination> destination(DailyHint hint)
{
    return entry(hint).destination;
}

QList<DailyHint> candidates(Plan plan, const QSet<FeatureAdoption::Milestone>& milestones)
{
    QList<DailyHint> list;
    for (const Entry& e : catalogue())
        if (isOffered(e.offer, plan, milestones))
            list.append(e.hint);
    return list;
}

std::optional<DailyHint> pick(Plan plan, const QSet<FeatureAdoption::Milestone>& milestones,
                              const QDate& day)
{
    if (plan == Plan::unknown)
        return std::nullopt;
    const QList<DailyHint> list = candidates(plan, milestones);
    // The tips marked always keep the list filled at present; the check guards the division by its
    // size below, should the catalogue change.
    if (list.isEmpty())
        return std::nullopt;
    // The Julian day number counts days without gaps, so consecutive days rotate by one.
    const qint64 number = day.isValid() ? day.toJulianDay() : 0;
    const qint64 size = list.size();
    // The second modulo handles days with a negative number: for -2 and five candidates, -2 % 5 is
    // -2, plus 5 is 3, a valid index. The index also depends on the list's size: day number 17
    // gives 5 among six candidates but 2 among five, so a milestone reached during the day can
    // change the tip.
    return list[int(((number % size) + size) % size)];
}

} // namespace pinora::DailyHints
