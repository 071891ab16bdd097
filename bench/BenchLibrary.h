#pragma once

// What the benchmark programs share to build and open their libraries.

#include "Error.h"
#include "ModelConfiguration.h"
#include "ModelContext.h"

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

} // namespace pinora::bench
