#pragma once

#include <QString>

namespace pinora {

// Where a model container keeps its store: a file in the app-group container,
// or memory only (previews and tests). Leases and containers are keyed by it.
struct ModelConfiguration {
    QString name;
    // Absolute path of the SQLite store file; empty when kept in memory only.
    QString url;
    bool isStoredInMemoryOnly = false;
    // Readers such as the widget open the store with saving disallowed.
    bool allowsSave = true;

    friend bool operator==(const ModelConfiguration&, const ModelConfiguration&) = default;
};

} // namespace pinora
