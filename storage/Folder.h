#pragma once

#include "FetchDescriptor.h"
#include "StoredFolder.h"

#include <QList>
#include <QString>

#include <memory>

namespace pinora {

class ClipCard;
class ModelContext;

// A named, ordered container of cards. Removing a folder's record removes its cards'
// records; soft deletion (deletedAt) touches no card by itself.
class Folder : public StoredFolder {
public:
    // A record the store materialises; only the persistence layer makes these.
    Folder() = default;
    explicit Folder(NewRecord tag) : StoredFolder(tag) {}

    // A new folder in no context, not yet known to the backend.
    static std::shared_ptr<Folder> make(const QString& name, qint64 sortOrder);

    bool mayBeOnBackend() const;

    // Every card whose folder this is, live and soft-deleted, in no defined order.
    QList<std::shared_ptr<ClipCard>> cards() const;

    // sortOrder, then id.
    static QList<SortDescriptor<FolderRow>> displayOrder();

    // The folders without deletedAt, in display order; empty when the fetch fails.
    static QList<std::shared_ptr<Folder>> live(ModelContext& context);
};

} // namespace pinora
