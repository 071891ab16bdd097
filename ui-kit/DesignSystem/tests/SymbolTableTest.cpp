#include "SymbolTable.h"

#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace pinora {
namespace {

TEST(SymbolTable, SymbolsOfCardsFoldersAndFeedbackAreOurOwnDrawings)
{
    const char* ownSymbols[] = {"PasteIcon",   "text.alignleft", "link",          "doc.richtext",
                                "photo",       "paintpalette",   "square.dashed", "clock",
                                "photo.stack", "folder.fill",    "checkmark",     "doc.on.doc"};
    for (const char* symbol : ownSymbols) {
        const auto icon = SymbolTable::icon(QLatin1String(symbol));
        ASSERT_TRUE(icon) << symbol;
        ASSERT_FALSE(icon->svgPath.isEmpty()) << symbol;
        EXPECT_TRUE(QFile::exists(icon->svgPath)) << symbol;
        EXPECT_TRUE(QSvgRenderer(icon->svgPath).isValid()) << symbol;
    }
}

TEST(SymbolTable, OtherSymbolsUseFreedesktopNamesAndUnknownOnesNothing)
{
    const auto gear = SymbolTable::icon(QStringLiteral("gearshape"));
    ASSERT_TRUE(gear);
    EXPECT_TRUE(gear->svgPath.isEmpty());
    EXPECT_EQ(gear->themeName, QStringLiteral("preferences-system"));
    EXPECT_FALSE(SymbolTable::icon(QStringLiteral("no.such.symbol")));
}

} // namespace
} // namespace pinora
