#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pinora {

// One dropped (or pasted) thing and the ways it can be handed over: as a file on disk,
// or as data of one type at a time. Loads finish when the source answers; a failed load
// gives nothing.
class DropItemProvider {
public:
    struct File {
        QUrl url;
        // The file itself, read later; otherwise a copy that may vanish once handed over,
        // so it is read at once.
        bool openedInPlace = true;
    };

    virtual ~DropItemProvider() = default;

    // The types this provider can hand over as a file that stays where it is.
    virtual QStringList inPlaceFileTypes() const = 0;
    virtual QCoro::Task<std::optional<File>> loadInPlaceFile(const QString& uti) = 0;

    // Every type this provider offers as data, in the source's order.
    virtual QStringList registeredTypes() const = 0;
    virtual QCoro::Task<std::optional<QByteArray>> loadData(const QString& uti) = 0;
};

using DropItemProviders = QList<std::shared_ptr<DropItemProvider>>;

} // namespace pinora
