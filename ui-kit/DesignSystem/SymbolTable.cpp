#include "SymbolTable.h"

#include <QHash>

namespace pinora {
namespace {

struct Entry {
    const char* symbol;
    // A file of icons/ without ".svg", or nullptr.
    const char* svg;
    const char* themeName;
};

// Symbols of cards, folders and feedback are drawn in our own set so they look alike on
// every desktop; the chrome of settings and toolbars follows the desktop's icon theme.
constexpr Entry entries[] = {
    {"PasteIcon", "paste-icon", nullptr},
    {"text.alignleft", "text-alignleft", "format-justify-left"},
    {"link", "link", "insert-link"},
    {"doc.richtext", "doc-richtext", "x-office-document"},
    {"photo", "photo", "image-x-generic"},
    {"photo.stack", "photo-stack", "folder-pictures"},
    {"paintpalette", "paintpalette", "applications-graphics"},
    {"square.dashed", "square-dashed", "unknown"},
    {"clock", "clock", "document-open-recent"},
    {"folder", "folder", "folder"},
    {"folder.fill", "folder-fill", "folder"},
    {"checkmark", "checkmark", "object-select"},
    {"checkmark.circle.fill", "checkmark-circle-fill", "emblem-ok"},
    {"exclamationmark.triangle.fill", "exclamationmark-triangle-fill", "dialog-warning"},
    {"exclamationmark.circle.fill", "exclamationmark-circle-fill", "dialog-error"},
    {"doc.on.doc", "doc-on-doc", "edit-copy"},
    {"doc.on.clipboard", "doc-on-clipboard", "edit-paste"},
    {"plus", "plus", "list-add"},
    {"magnifyingglass", "magnifyingglass", "edit-find"},
    {"arrow.triangle.2.circlepath", "arrow-2-circlepath", "view-refresh"},
    {"info.circle", nullptr, "dialog-information"},
    {"info.circle.fill", nullptr, "dialog-information"},
    {"gearshape", nullptr, "preferences-system"},
    {"chevron.forward", "chevron-right", "go-next"},
    {"chevron.right", "chevron-right", "go-next"},
    {"chevron.backward", "chevron-backward", "go-previous"},
    {"chevron.down", "chevron-down", "go-down"},
    {"plus.circle.fill", nullptr, "list-add"},
    {"lock.fill", nullptr, "changes-prevent"},
    {"wifi", "wifi", "network-wireless"},
    {"battery.75percent", "battery-75percent", "battery-good"},
    {"iphone", "iphone", "phone"},
    {"laptopcomputer", "laptopcomputer", "computer-laptop"},
    {"candybarphone", "candybarphone", "phone"},
    {"tray", nullptr, "mail-folder-inbox"},
    {"keyboard", nullptr, "input-keyboard"},
    {"envelope", nullptr, "mail-message-new"},
    {"ellipsis", "ellipsis", "view-more"},
    {"eye.slash", nullptr, "view-hidden"},
    {"person.crop.circle", nullptr, "avatar-default"},
    {"person.crop.circle.fill", nullptr, "avatar-default"},
    {"arrow.uturn.backward", "arrow-uturn-backward", "edit-undo"},
    {"arrow.down.doc", nullptr, "document-save"},
    {"externaldrive.badge.exclamationmark", "externaldrive-badge-exclamationmark",
     "drive-harddisk"},
    {"arrow.down.app", "arrow-down-app", "system-software-update"},
    {"wrench.and.screwdriver", nullptr, "applications-engineering"},
    {"accessibility", nullptr, "preferences-desktop-accessibility"},
    {"command", nullptr, "input-keyboard"},
    {"folder.badge.gearshape", nullptr, "folder"},
    {"sparkle", nullptr, "starred"},
    {"exclamationmark.circle", "exclamationmark-circle", "dialog-warning"},
    {"text.viewfinder", "text-viewfinder", "scanner"},
    {"checkmark.circle", "checkmark-circle", "emblem-ok"},
    {"pencil", "pencil", "document-edit"},
    {"doc.plaintext", "doc-plaintext", "text-x-generic"},
    {"square.and.arrow.up", "square-and-arrow-up", "document-send"},
    {"folder.badge.plus", "folder-badge-plus", "folder-new"},
    {"trash", "trash", "edit-delete"},
    {"questionmark.circle", nullptr, "help-about"},
    {"menubar.rectangle", nullptr, "preferences-desktop"},
};

const QHash<QString, SymbolTable::Icon>& table()
{
    static const QHash<QString, SymbolTable::Icon> built = [] {
        QHash<QString, SymbolTable::Icon> map;
        for (const Entry& entry : entries) {
            SymbolTable::Icon icon;
            if (entry.svg)
                icon.svgPath = QStringLiteral(":/qt/qml/Pinora/DesignSystem/icons/%1.svg")
                                   .arg(QLatin1String(entry.svg));
            if (entry.themeName)
                icon.themeName = QLatin1String(entry.themeName);
            map.insert(QLatin1String(entry.symbol), icon);
        }
        return map;
    }();
    return built;
}

} // namespace

std::optional<SymbolTable::Icon> SymbolTable::icon(const QString& symbolName)
{
    const auto found = table().constFind(symbolName);
    if (found == table().cend())
        return std::nullopt;
    return *found;
}

} // namespace pinora
