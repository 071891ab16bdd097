/*
 * Describes a card record and wraps it in typed accessors. CardRow holds the values in memory,
 * RowFields pairs each member with its column, and the CardKey constants give each member a
 * number, a name and a pointer. Accessors go through get or set with one of those keys, while the
 * folder link has its own methods. The member list, the column list and the key numbers share one
 * order, so adding, removing or moving a field means changing all three together with CardRow.
 */
#pragma once

#include "ModelObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

// Only pointers and references to it appear here, so its full definition is left to the source
// file.
class StoredFolder;

// The stored values of a card, in schema order, with the schema's defaults. `folder` is
// the relationship to the card's folder; `folderID` is stored beside it for queries and
// indexes, and the two are kept in step by the operations that move cards, not here.
struct CardRow {
    // Null in a plain row; the NewRecord constructor puts a random one in.
    QUuid id;
    QString title;
    QString content;
    QString previewText;
    // This and canonicalMime start as a pair that says plain text. Setting one leaves the other
    // alone, so a change of type sets both.
    QString typeRawValue = QStringLiteral("text");
    QString canonicalMime = QStringLiteral("text/plain");
    QString canonicalUTI;
    // Absent and empty differ: nullopt is stored as NULL, an empty array as a blob of length zero.
    std::optional<QByteArray> representationsData;
    std::optional<QUuid> folderID;
    QString sortKey;
    std::optional<QString> blobID;
    // Not worked out from the content: it stays 0 until setByteSize is called.
    qint64 byteSize = 0;
    // These two times are not optional, so an invalid one would be stored as 0 and read back as
    // the start of 1970. The two after them keep absence as NULL.
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QDateTime> lastUsedAt;
    // The NewRecord constructor leaves the four flags alone, so a new card has the first two true
    // and the last two false; any other start is for its creator to set.
    bool needsSync = true;
    bool serverKnown = true;
    bool extensionUploadPending = false;
    bool pushAttempted = false;
    ModelLink folder;
};

template <> struct RowFields<CardRow> {
    // The same text that entityName gives for a card, written out a second time, so a rename has
    // to touch both.
    static constexpr const char* table = "ClipCard";
    // Entry n here goes with entry n of columns and with the key numbered n: counting from 0,
    // entry 8 is the member folderID, the column "folderID" and CardKey::folderID. Swapping two
    // members of one type, such as title and content, would still compile and pair each with the
    // other's column.
    static constexpr auto fields = std::make_tuple(
        &CardRow::id, &CardRow::title, &CardRow::content, &CardRow::previewText,
        &CardRow::typeRawValue, &CardRow::canonicalMime, &CardRow::canonicalUTI,
        &CardRow::representationsData, &CardRow::folderID, &CardRow::sortKey, &CardRow::blobID,
        &CardRow::byteSize, &CardRow::createdAt, &CardRow::updatedAt, &CardRow::deletedAt,
        &CardRow::lastUsedAt, &CardRow::needsSync, &CardRow::serverKnown,
        &CardRow::extensionUploadPending, &CardRow::pushAttempted, &CardRow::folder);
    // The size is written by hand. One name too many does not compile, but one too few leaves a
    // null pointer in the last place without a word from the compiler.
    static constexpr std::array<const char*, 21> columns = {"id",
                                                            "title",
                                                            "content",
                                                            "previewText",
                                                            "typeRawValue",
                                                            "canonicalMime",
                                                            "canonicalUTI",
                                                            "representationsData",
                                                            "folderID",
                                                            "sortKey",
                                                            "blobID",
                                                            "byteSize",
                                                            "createdAt",
                                                            "updatedAt",
                                                            "deletedAt",
                                                            "lastUsedAt",
                                                            "needsSync",
                                                            "serverKnown",
                                                            "extensionUploadPending",
                                                            "pushAttempted",
                                                            "folder"};
};

namespace CardKey {
// The number is the field's position in RowFields, counted from 0. StoredCard also passes such a
// number to ensureLoaded to say which value it is about to read, so a wrong one would ask for
// another field.
inline constexpr ModelKey<CardRow, QUuid> id{0, "id", &CardRow::id};
inline constexpr ModelKey<CardRow, QString> title{1, "title", &CardRow::title};
inline constexpr ModelKey<CardRow, QString> content{2, "content", &CardRow::content};
inline constexpr ModelKey<CardRow, QString> previewText{3, "previewText", &CardRow::previewText};
inline constexpr ModelKey<CardRow, QString> typeRawValue{4, "typeRawValue", &CardRow::typeRawValue};
inline constexpr ModelKey<CardRow, QString> canonicalMime{5, "canonicalMime",
                                                          &CardRow::canonicalMime};
inline constexpr ModelKey<CardRow, QString> canonicalUTI{6, "canonicalUTI", &CardRow::canonicalUTI};
// The key's type is the optional itself, so that a read can give nullopt and a write can clear the
// value.
inline constexpr ModelKey<CardRow, std::optional<QByteArray>> representationsData{
    7, "representationsData", &CardRow::representationsData};
inline constexpr ModelKey<CardRow, std::optional<QUuid>> folderID{8, "folderID",
                                                                  &CardRow::folderID};
inline constexpr ModelKey<CardRow, QString> sortKey{9, "sortKey", &CardRow::sortKey};
inline constexpr ModelKey<CardRow, std::optional<QString>> blobID{10, "blobID", &CardRow::blobID};
inline constexpr ModelKey<CardRow, qint64> byteSize{11, "byteSize", &CardRow::byteSize};
inline constexpr ModelKey<CardRow, QDateTime> createdAt{12, "createdAt", &CardRow::createdAt};
inline constexpr ModelKey<CardRow, QDateTime> updatedAt{13, "updatedAt", &CardRow::updatedAt};
inline constexpr ModelKey<CardRow, std::optional<QDateTime>> deletedAt{14, "deletedAt",
                                                                       &CardRow::deletedAt, 0.9};
inline constexpr ModelKey<CardRow, std::optional<QDateTime>> lastUsedAt{15, "lastUsedAt",
                                                                        &CardRow::lastUsedAt};
inline constexpr ModelKey<CardRow, bool> needsSync{16, "needsSync", &CardRow::needsSync};
inline constexpr ModelKey<CardRow, bool> serverKnown{17, "serverKnown", &CardRow::serverKnown};
inline constexpr ModelKey<CardRow, bool> extensionUploadPending{18, "extensionUploadPending",
                                                                &CardRow::extensionUploadPending};
// The relationship after this one has number 20, the last of the 21 columns. A field added at the
// end would take 21, and the array's size would become 22.
inline constexpr ModelKey<CardRow, bool> pushAttempted{19, "pushAttempted",
                                                       &CardRow::pushAttempted};
// The relationship; fetch it through storedFolder().
inline constexpr ModelKey<CardRow, ModelLink> folder{20, "folder", &CardRow::folder};
} // namespace CardKey

// A card record as the store keeps it. Every setter writes, also an equal value, and
// changes nothing else.
class StoredCard : public StoredObject<CardRow> {
public:
    using Row = CardRow;
    // Lets templates find the entity from the class, as SavedChanges::touches<StoredCard>() does.
    static constexpr Entity entity = Entity::card;

    // A record materialised from the store: its values load on first read.
    StoredCard();
    // A record made by the program: the schema's defaults, a new id, created now.
    struct NewRecord {};
    // The tag tells this constructor from the default one, which fills in no id or times. It
    // passes true to StoredObject where the default one passes false.
    explicit StoredCard(NewRecord);

    // Getters return by value, so changing the result leaves the record as it was; a change has to
    // go through the setter.
    QUuid id() const { return get(CardKey::id); }
    void setId(const QUuid& v) { set(CardKey::id, v); }
    QString title() const { return get(CardKey::title); }
    void setTitle(const QString& v) { set(CardKey::title, v); }
    QString content() const { return get(CardKey::content); }
    // The preview, byte size and update time stay as they were; whoever changes the content brings
    // them up to date with their own setters.
    void setContent(const QString& v) { set(CardKey::content, v); }
    QString previewText() const { return get(CardKey::previewText); }
    void setPreviewText(const QString& v) { set(CardKey::previewText, v); }
    QString typeRawValue() const { return get(CardKey::typeRawValue); }
    void setTypeRawValue(const QString& v) { set(CardKey::typeRawValue, v); }
    QString canonicalMime() const { return get(CardKey::canonicalMime); }
    void setCanonicalMime(const QString& v) { set(CardKey::canonicalMime, v); }
    QString canonicalUTI() const { return get(CardKey::canonicalUTI); }
    void setCanonicalUTI(const QString& v) { set(CardKey::canonicalUTI, v); }
    std::optional<QByteArray> representationsData() const
    {
        // QByteArray shares its data between copies, so returning a large value does not duplicate
        // its bytes.
        return get(CardKey::representationsData);
    }
    void setRepresentationsData(const std::optional<QByteArray>& v)
    {
        set(CardKey::representationsData, v);
    }
    std::optional<QUuid> folderID() const { return get(CardKey::folderID); }
    // Changes the stored UUID only: storedFolder() goes on giving the former folder until
    // setStoredFolder is called. A move needs both calls, and taking a card out of its folder
    // needs nullopt here and a null pointer there.
    void setFolderID(const std::optional<QUuid>& v) { set(CardKey::folderID, v); }
    QString sortKey() const { return get(CardKey::sortKey); }
    void setSortKey(const QString& v) { set(CardKey::sortKey, v); }
    std::optional<QString> blobID() const { return get(CardKey::blobID); }
    void setBlobID(const std::optional<QString>& v) { set(CardKey::blobID, v); }
    qint64 byteSize() const { return get(CardKey::byteSize); }
    void setByteSize(qint64 v) { set(CardKey::byteSize, v); }
    QDateTime createdAt() const { return get(CardKey::createdAt); }
    // The store keeps whole milliseconds and gives times back in UTC, so a local time returns as
    // the same instant but with another clock reading.
    void setCreatedAt(const QDateTime& v) { set(CardKey::createdAt, v); }
    QDateTime updatedAt() const { return get(CardKey::updatedAt); }
    void setUpdatedAt(const QDateTime& v) { set(CardKey::updatedAt, v); }
    std::optional<QDateTime> deletedAt() const { return get(CardKey::deletedAt); }
    // Only writes a value: the record stays in the store, and nullopt takes the mark away again.
    void setDeletedAt(const std::optional<QDateTime>& v) { set(CardKey::deletedAt, v); }
    std::optional<QDateTime> lastUsedAt() const { return get(CardKey::lastUsedAt); }
    void setLastUsedAt(const std::optional<QDateTime>& v) { set(CardKey::lastUsedAt, v); }
    bool needsSync() const { return get(CardKey::needsSync); }
    // The other setters do not raise this flag, so an edit that has to be synced sets it as well.
    void setNeedsSync(bool v) { set(CardKey::needsSync, v); }
    bool serverKnown() const { return get(CardKey::serverKnown); }
    void setServerKnown(bool v) { set(CardKey::serverKnown, v); }
    bool extensionUploadPending() const { return get(CardKey::extensionUploadPending); }
    void setExtensionUploadPending(bool v) { set(CardKey::extensionUploadPending, v); }
    bool pushAttempted() const { return get(CardKey::pushAttempted); }
    void setPushAttempted(bool v) { set(CardKey::pushAttempted, v); }

    // The folder relationship. Setting it adds the card to that folder's cards (and so
    // takes it out of its former folder's); it does not touch folderID. A folder that is
    // in no context joins the card's context.
    std::shared_ptr<StoredFolder> storedFolder() const;
    // A null pointer clears the link. The card is added to the folder's list only if a shared_ptr
    // already owns it, so a card is linked after it is made and not while it is being constructed.
    void setStoredFolder(const std::shared_ptr<StoredFolder>& folder);
    // Whether the relationship names `folder`, without loading the folder.
    bool isLinkedTo(const StoredFolder& folder) const;

private:
    // The class declares no private members of its own; what this opens to ModelContext is the
    // protected part it inherits from StoredObject.
    friend class ModelContext;
};

} // namespace pinora
