/*
 * Checks the four static rules behind the home search: which key press opens it, when its field is
 * shown, when the end of editing closes it and what text is searched. The rules take plain values
 * and give an answer at once, so no window, model or fixture is needed here.
 */
#include "HomeSearch.h"

#include <gtest/gtest.h>

using namespace pinora;

TEST(HomeSearch, OnlyCtrlFAloneOpensTheSearch)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool sheetShown;
        bool opens;
    };
    // Rows from the third on change one thing about a working Ctrl+F: an added or swapped
    // modifier, another key or, in the last row, a sheet being shown.
    const Case cases[] = {
        {Qt::Key_F, Qt::ControlModifier, false, true},
        // Caps Lock is no modifier to Qt; the keypad flag does not count either.
        {Qt::Key_F, Qt::ControlModifier | Qt::KeypadModifier, false, true},
        {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, false, false},
        {Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier, false, false},
        {Qt::Key_F, Qt::MetaModifier, false, false},
        {Qt::Key_F, Qt::NoModifier, false, false},
        {Qt::Key_G, Qt::ControlModifier, false, false},
        {Qt::Key_F, Qt::ControlModifier, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HomeSearch::opensOnKey(c.key, c.modifiers, c.sheetShown), c.opens)
            << "key " << c.key << " modifiers " << int(c.modifiers) << " sheet " << c.sheetShown;
}

TEST(HomeSearch, TheFieldShowsWhileOpenOrHoldingAQuery)
{
    EXPECT_FALSE(HomeSearch::showsField(false, ""));
    EXPECT_TRUE(HomeSearch::showsField(true, ""));
    EXPECT_TRUE(HomeSearch::showsField(false, "cat"));
    // A query of spaces still keeps the field: it is what the user typed.
    EXPECT_TRUE(HomeSearch::showsField(false, "  "));
}

TEST(HomeSearch, EditingEndedClosesOnlyAnEmptyField)
{
    EXPECT_TRUE(HomeSearch::closesWhenEditingEnds(""));
    // One space counts as text here although query() would trim it away, so closing goes by the
    // raw text.
    EXPECT_FALSE(HomeSearch::closesWhenEditingEnds(" "));
    EXPECT_FALSE(HomeSearch::closesWhenEditingEnds("cat"));
}

TEST(HomeSearch, TheBoardSearchesTheTrimmedText)
{
    EXPECT_EQ(HomeSearch::query("  \n"), "");
    // Only the ends are trimmed; the space between the words stays.
    EXPECT_EQ(HomeSearch::query("\t cat food \n"), "cat food");
}
