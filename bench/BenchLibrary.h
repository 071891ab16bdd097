#pragma once

// What the benchmark programs share to build and open their libraries.

#include "ClipCard.h"
#include "Error.h"
#include "Folder.h"
#include "GridCards.h"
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
    for (int i = 0; i < count; ++i) {
        context.insert(gridCard(i, folder));
        saveInBatches(context, i, count);
    }
    return folder;
}

} // namespace pinora::bench
