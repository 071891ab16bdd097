#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The one table from the symbol names the views use to what draws them: an icon of our
// own set, a bundled SVG drawn black on transparent and tinted when painted.
namespace pinora::SymbolTable {

struct Icon {
    // ":/qt/qml/Pinora/DesignSystem/icons/<file>.svg".
    QString svgPath;
};

std::optional<Icon> icon(const QString& symbolName);

// Every symbol name the table knows, in table order.
QStringList names();

} // namespace pinora::SymbolTable
