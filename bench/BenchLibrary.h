#pragma once

// What the benchmark programs share to build and open their libraries.

#include "ClipCard.h"
#include "Error.h"
#include "Folder.h"
#include "ModelConfiguration.h"
#include "ModelContext.h"
#include "SortKeys.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace pinora::bench {

[[noreturn]] inline void fail(const char* what, const Error& error)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(error.message));
    std::exit(1);
}

inline ModelConfiguration configurationIn(const QString& dir)
{
    ModelConfiguration configuration;
    configuration.name = QStringLiteral("bench");
    configuration.url = dir + QStringLiteral("/default.store");
    return configuration;
}

// Saves the cards inserted so far after every `every`-th card (and after the last one,
// when `index` is the last), so that a library builds in a few large transactions.
inline void saveInBatches(ModelContext& context, int index, int count, int every = 5000)
{
    if (index % every != every - 1 && index != count - 1)
        return;
    if (auto saved = context.save(); !saved)
        fail("save", saved.error());
}

// Fills a new folder named "Everything" with `count` cards of the usual kinds (a third
// with titles), in folder order, and saves them; the folder.
inline std::shared_ptr<Folder> insertFolderOfCards(ModelContext& context, int count)
{
    auto folder = Folder::make(QStringLiteral("Everything"), 0);
    context.insert(folder);
    const ClipType types[] = {ClipType::text, ClipType::link, ClipType::richText,
                              ClipType::color, ClipType::text};
    const QString contents[] = {QStringLiteral("A note to keep, with a few words more."),
                                QStringLiteral("https://example.org/a/page"),
                                QStringLiteral("<p>Some <b>rich</b> text</p>"),
                                QStringLiteral("#3366CC"), QStringLiteral("short")};
    for (int i = 0; i < count; ++i) {
        auto card = ClipCard::make(i % 3 ? QString() : QStringLiteral("Card %1").arg(i),
                                   contents[i % 5], types[i % 5], folder);
        card->setSortKey(SortKeys::pad(SortKeys::base + qint64(i + 10) * SortKeys::step));
        context.insert(card);
        saveInBatches(context, i, count);
    }
    return folder;
}

} // namespace pinora::bench
