#pragma once

#include <QString>

#include <optional>

// The one table from the symbol names the views use to what draws them: a line icon of
// our own set (bundled SVG, drawn black on transparent and tinted when painted) or, for
// symbols the set does not cover, a freedesktop icon name from the desktop's theme.
namespace pinora::SymbolTable {

struct Icon {
    // ":/qt/qml/Pinora/DesignSystem/icons/<file>.svg", or empty.
    QString svgPath;
    // A freedesktop icon name, used when there is no SVG of our own.
    QString themeName;
};

std::optional<Icon> icon(const QString& symbolName);

} // namespace pinora::SymbolTable
