#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

// The form in which card texts and queries are compared when searching: a query is found
// in a text when the folded query is a substring of the folded text. Folding makes the
// comparison case-insensitive (full Unicode case folding, so "ß" meets "SS"; Turkish and
// Azeri dotted and dotless i by the locale), diacritic-insensitive (nonspacing marks
// dropped after canonical decomposition) and width-insensitive (full-width and half-width
// forms become their ordinary forms).
//
// The store keeps every card's text in this form, so a change of the rules is a change
// of `version`: the stored texts are then folded again.
namespace pinora::SearchFolding {

inline constexpr int version = 1;

QString fold(QStringView text, const QLocale& locale);

// Names the rules folding follows for `locale`: texts folded under different keys may
// not be compared.
QString key(const QLocale& locale);

} // namespace pinora::SearchFolding
