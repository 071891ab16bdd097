#pragma once

#include "ModelObject.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

// The stored values of a folder, in schema order, with the schema's defaults.
struct FolderRow {
    QUuid id;
    QString name;
    qint64 sortOrder = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> deletedAt;
    bool needsSync = true;
    bool serverKnown = true;
    bool pushAttempted = false;
};

template <> struct RowFields<FolderRow> {
    static constexpr const char* table = "Folder";
    static constexpr auto fields =
        std::make_tuple(&FolderRow::id, &FolderRow::name, &FolderRow::sortOrder,
                        &FolderRow::createdAt, &FolderRow::updatedAt, &FolderRow::deletedAt,
                        &FolderRow::needsSync, &FolderRow::serverKnown, &FolderRow::pushAttempted);
    static constexpr std::array<const char*, 9> columns = {
        "id",        "name",      "sortOrder",   "createdAt",    "updatedAt",
        "deletedAt", "needsSync", "serverKnown", "pushAttempted"};
};

namespace FolderKey {
inline constexpr ModelKey<FolderRow, QUuid> id{0, "id", &FolderRow::id};
inline constexpr ModelKey<FolderRow, QString> name{1, "name", &FolderRow::name};
inline constexpr ModelKey<FolderRow, qint64> sortOrder{2, "sortOrder", &FolderRow::sortOrder};
inline constexpr ModelKey<FolderRow, QDateTime> createdAt{3, "createdAt", &FolderRow::createdAt};
inline constexpr ModelKey<FolderRow, QDateTime> updatedAt{4, "updatedAt", &FolderRow::updatedAt};
inline constexpr ModelKey<FolderRow, std::optional<QDateTime>> deletedAt{5, "deletedAt",
                                                                         &FolderRow::deletedAt, 0.9};
inline constexpr ModelKey<FolderRow, bool> needsSync{6, "needsSync", &FolderRow::needsSync};
inline constexpr ModelKey<FolderRow, bool> serverKnown{7, "serverKnown", &FolderRow::serverKnown};
inline constexpr ModelKey<FolderRow, bool> pushAttempted{8, "pushAttempted",
                                                         &FolderRow::pushAttempted};
} // namespace FolderKey

class StoredCard;

// A folder record as the store keeps it. Every setter writes, also an equal value, and
// changes nothing else.
class StoredFolder : public StoredObject<FolderRow> {
public:
    using Row = FolderRow;
    static constexpr Entity entity = Entity::folder;

    // A record materialised from the store: its values load on first read.
    StoredFolder();
    // A record made by the program: the schema's defaults, a new id, created now.
    struct NewRecord {};
    explicit StoredFolder(NewRecord);

    QUuid id() const { return get(FolderKey::id); }
    void setId(const QUuid& v) { set(FolderKey::id, v); }
    QString name() const { return get(FolderKey::name); }
    void setName(const QString& v) { set(FolderKey::name, v); }
    qint64 sortOrder() const { return get(FolderKey::sortOrder); }
    void setSortOrder(qint64 v) { set(FolderKey::sortOrder, v); }
    QDateTime createdAt() const { return get(FolderKey::createdAt); }
    void setCreatedAt(const QDateTime& v) { set(FolderKey::createdAt, v); }
    QDateTime updatedAt() const { return get(FolderKey::updatedAt); }
    void setUpdatedAt(const QDateTime& v) { set(FolderKey::updatedAt, v); }
    std::optional<QDateTime> deletedAt() const { return get(FolderKey::deletedAt); }
    void setDeletedAt(const std::optional<QDateTime>& v) { set(FolderKey::deletedAt, v); }
    bool needsSync() const { return get(FolderKey::needsSync); }
    void setNeedsSync(bool v) { set(FolderKey::needsSync, v); }
    bool serverKnown() const { return get(FolderKey::serverKnown); }
    void setServerKnown(bool v) { set(FolderKey::serverKnown, v); }
    bool pushAttempted() const { return get(FolderKey::pushAttempted); }
    void setPushAttempted(bool v) { set(FolderKey::pushAttempted, v); }

    // Every card whose folder is this one, live and soft-deleted, saved or not, in no
    // defined order; cards deleted from the context are left out.
    QList<std::shared_ptr<StoredCard>> storedCards() const;

private:
    friend class StoredCard;
    mutable QList<std::weak_ptr<StoredCard>> m_linkedCards;
};

} // namespace pinora
