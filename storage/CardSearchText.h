#pragma once

#include "ClipType.h"

#include <QString>
#include <QStringView>

// What a search looks at in a card besides its title.
namespace pinora::CardSearchText {

// Text, links and colours: the whole content. Images: the start of the content as their
// preview shows it. Other data: its type identifier, or the type's name when it has
// none. Rich text: the plain text of at most the first 32,768 characters of its HTML, so
// neither the markup nor anything after that point is searched.
QString of(ClipType type, QStringView content, QStringView canonicalUTI);

// The same for a type stored as `rawType`; an unknown type counts as other data.
QString of(QStringView rawType, QStringView content, QStringView canonicalUTI);

} // namespace pinora::CardSearchText
