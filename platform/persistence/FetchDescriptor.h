#pragma once

#include "ModelKey.h"

#include <QList>

#include <optional>

namespace pinora {

// What to fetch of one model class: a predicate, an order, a window (limit and offset)
// and the properties to load now (the rest load on first read of an object).
//
// A fetch reads what is saved in the store and hands back the context's objects for the
// rows it finds, with their values in this context; objects deleted in the context are
// left out. With includePendingChanges, the predicate and the order are applied to the
// context's unsaved values as well: inserted objects that match are added, changed ones
// are judged by their new values.
template <typename Model> struct FetchDescriptor {
    using Row = typename Model::Row;

    std::optional<ModelPredicate<Row>> predicate;
    QList<SortDescriptor<Row>> sortBy;
    std::optional<qint64> limit;
    qint64 offset = 0;
    // Property indices to load; empty loads all.
    QList<int> propertiesToFetch;
    bool includePendingChanges = false;

    template <typename... Keys> void fetchOnly(const Keys&... keys)
    {
        propertiesToFetch = {keys.index...};
    }
};

} // namespace pinora
