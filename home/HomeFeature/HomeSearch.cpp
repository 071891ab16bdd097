/*
 * Answers each question from its arguments alone and keeps no state, so the caller owns the text
 * and the open flag.
 */
#include "HomeSearch.h"

namespace pinora::HomeSearch {

bool showsField(bool isPresented, const QString& text)
{
    return isPresented || !text.isEmpty();
}

bool opensOnKey(int key, Qt::KeyboardModifiers modifiers, bool sheetShown)
{
    if (sheetShown || key != Qt::Key_F)
        return false;
    // Other modifier bits, such as the keypad's, are masked off before the exact comparison with
    // Ctrl.
    constexpr Qt::KeyboardModifiers counted =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return (modifiers & counted) == Qt::ControlModifier;
}

bool closesWhenEditingEnds(const QString& fieldText)
{
    return fieldText.isEmpty();
}

QString query(const QString& text)
{
    return text.trimmed();
}

} // namespace pinora::HomeSearch
