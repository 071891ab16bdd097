#pragma once

#include <QString>

namespace pinora {

// The rules of the home screen's search field, apart from its drawing. The home screen
// keeps the search text and whether the search is open; the field is shown while either
// says so, opens with Ctrl+F, and closes once editing ends on an empty field (a click
// elsewhere in the window, Escape, or the focus moving away).
namespace HomeSearch {

// The field's width limit, in points.
inline constexpr int maxFieldWidth = 240;

// The field (and the space that pushes it to the end) shows while the search is open or
// still holds a query.
bool showsField(bool isPresented, const QString& text);

// Ctrl+F opens the search and focuses the field: exactly Ctrl among Shift, Ctrl, Alt and
// Meta, the key F (Caps Lock does not matter), and no sheet over the window.
bool opensOnKey(int key, Qt::KeyboardModifiers modifiers, bool sheetShown);

// Whether the search closes when editing of the field ends with `fieldText`.
bool closesWhenEditingEnds(const QString& fieldText);

// What the board searches for: the text without surrounding whitespace and newlines.
QString query(const QString& text);

} // namespace HomeSearch
} // namespace pinora
