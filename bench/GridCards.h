#pragma once

// The cards the benchmarks that draw the grid fill a folder with: text, links, rich text
// and colours, every third with a title, in the folder's order.

#include "ClipCard.h"
#include "Folder.h"
#include "SortKeys.h"

#include <memory>

namespace pinora::bench {

inline std::shared_ptr<ClipCard> gridCard(int i, const std::shared_ptr<Folder>& folder)
{
    static const ClipType types[] = {ClipType::text, ClipType::link, ClipType::richText,
                                     ClipType::color, ClipType::text};
    static const QString contents[] = {QStringLiteral("A note to keep, with a few words more."),
                                       QStringLiteral("https://example.org/a/page"),
                                       QStringLiteral("<p>Some <b>rich</b> text</p>"),
                                       QStringLiteral("#3366CC"), QStringLiteral("short")};
    auto card = ClipCard::make(i % 3 ? QString() : QStringLiteral("Card %1").arg(i),
                               contents[i % 5], types[i % 5], folder);
    card->setSortKey(SortKeys::pad(SortKeys::base + qint64(i + 10) * SortKeys::step));
    return card;
}

} // namespace pinora::bench
