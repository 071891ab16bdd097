/*
 * Maps symbol names to the resource paths of bundled SVG files. The `entries` array is the single
 * source: `table` builds a hash from it on first use for `icon` to search, while `names` walks the
 * array itself. After that the hash is only read, which matters because `SymbolIcon::picture`
 * calls `icon` before taking its own lock and may do so from the render thread.
 */
#include "SymbolTable.h"

#include <QHash>

namespace pinora {
namespace {

// One row of the table. The file name is written out because it does not always follow from the
// symbol: "arrow.triangle.2.circlepath" uses "arrow-2-circlepath", and "chevron.forward" shares
// "chevron-right" with "chevron.right". Both strings are read as Latin-1, so keep to that
// character set.
struct Entry {
    const char* symbol;
    // A file of icons/ without ".svg".
    const char* svg;
};

// Every symbol is a drawing of our own set, bundled with the program: a desktop without
// an icon theme (a bare window manager) draws each of them alike.
constexpr Entry entries[] = {
    {"PasteIcon", "paste-icon"},
    {"text.alignleft", "text-alignleft"},
    {"link", "link"},
    {"doc.richtext", "doc-richtext"},
    {"photo", "photo"},
    {"photo.stack", "photo-stack"},
    {"paintpalette", "paintpalette"},
    {"square.dashed", "square-dashed"},
    {"clock", "clock"},
    {"folder", "folder"},
    {"folder.fill", "folder-fill"},
    {"checkmark", "checkmark"},
    {"checkmark.circle.fill", "checkmark-circle-fill"},
    {"exclamationmark.triangle.fill", "exclamationmark-triangle-fill"},
    {"exclamationmark.circle.fill", "exclamationmark-circle-fill"},
    {"doc.on.doc", "doc-on-doc"},
    {"doc.on.clipboard", "doc-on-clipboard"},
    {"plus", "plus"},
    {"magnifyingglass", "magnifyingglass"},
    {"arrow.triangle.2.circlepath", "arrow-2-circlepath"},
    {"info.circle", "info-circle"},
    {"info.circle.fill", "info-circle-fill"},
    {"gearshape", "gearshape"},
    {"chevron.forward", "chevron-right"},
    {"chevron.right", "chevron-right"},
    {"chevron.backward", "chevron-backward"},
    {"chevron.down", "chevron-down"},
    {"plus.circle.fill", "plus-circle-fill"},
    {"lock.fill", "lock-fill"},
    {"wifi", "wifi"},
    {"battery.75percent", "battery-75percent"},
    {"iphone", "iphone"},
    {"laptopcomputer", "laptopcomputer"},
    {"candybarphone", "candybarphone"},
    {"tray", "tray"},
    {"keyboard", "keyboard"},
    {"envelope", "envelope"},
    {"ellipsis", "ellipsis"},
    {"eye.slash", "eye-slash"},
    {"person.crop.circle", "person-crop-circle"},
    {"person.crop.circle.fill", "person-crop-circle-fill"},
    {"arrow.uturn.backward", "arrow-uturn-backward"},
    {"arrow.down.doc", "arrow-down-doc"},
    {"externaldrive.badge.exclamationmark", "externaldrive-badge-exclamationmark"},
    {"arrow.down.app", "arrow-down-app"},
    {"wrench.and.screwdriver", "wrench-and-screwdriver"},
    {"accessibility", "accessibility"},
    {"command", "command"},
    {"folder.badge.gearshape", "folder-badge-gearshape"},
    {"sparkle", "sparkle"},
    {"exclamationmark.circle", "exclamationmark-circle"},
    {"text.viewfinder", "text-viewfinder"},
    {"checkmark.circle", "checkmark-circle"},
    {"pencil", "pencil"},
    {"doc.plaintext", "doc-plaintext"},
    {"square.and.arrow.up", "square-and-arrow-up"},
    {"folder.badge.plus", "folder-badge-plus"},
    {"trash", "trash"},
    {"questionmark.circle", "questionmark-circle"},
    {"menubar.rectangle", "menubar-rectangle"},
    {"circle.dashed", "circle-dashed"},
    {"hand.tap", "hand-tap"},
};

const QHash<QString, SymbolTable::Icon>& table()
{
    // A local static is initialised once even when two threads arrive together, so the hash is
    // complete before either can search it.
    static const QHash<QString, SymbolTable::Icon> built = [] {
        QHash<QString, SymbolTable::Icon> map;
        for (const Entry& entry : entries) {
            SymbolTable::Icon icon;
            // "chevron.forward" becomes ":/qt/qml/Pinora/DesignSystem/icons/chevron-right.svg".
            // Whether the file exists is not checked here; a missing one shows up later as an icon
            // that is known but draws blank.
            icon.svgPath = QStringLiteral(":/qt/qml/Pinora/DesignSystem/icons/%1.svg")
                               .arg(QLatin1String(entry.svg));
            // A symbol listed twice would keep its last row here, yet appear twice in `names`.
            map.insert(QLatin1String(entry.symbol), icon);
        }
        return map;
    }();
    return built;
}

} // namespace

std::optional<SymbolTable::Icon> SymbolTable::icon(const QString& symbolName)
{
    // The match is exact, case included. `constFind` adds nothing for an unknown name, so the
    // shared hash stays unchanged.
    const auto found = table().constFind(symbolName);
    if (found == table().cend())
        return std::nullopt;
    // Returns a copy, so the caller holds no reference into the table.
    return *found;
}

QStringList SymbolTable::names()
{
    // Taken from the array because a `QHash` has no dependable order.
    QStringList all;
    for (const Entry& entry : entries)
        all.append(QLatin1String(entry.symbol));
    return all;
}

} // namespace pinora
