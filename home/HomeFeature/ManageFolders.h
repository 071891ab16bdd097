#pragma once

#include "ImageStore.h"
#include "ModelConfiguration.h"
#include "Result.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class DefaultsSuite;
class Folder;
class ModelContainer;
class ModelContext;

// The folder manager: the user's folders with their card counts, renamed in place,
// reordered by dragging and deleted after a confirmation (never the last one); a field
// for adding one; and a switch per smart folder that shows or hides it everywhere.
//
// Every change is saved the moment it is made, under the store's write lease, in a
// context of the manager's own: the window's main context may hold another flow's
// unfinished edits, which a save of the manager must not write out with its own. The
// lease is waited for while the window goes on (another process may hold it for up to a
// second); the change goes into the context only once the lease is had, so the context
// never holds more than the one change it saves, and a failure rolls exactly that back. The
// manager reloads whenever any context of the program saves, so a rename that a sync
// pull brings in reaches the rows; the folders and counts of a store on disk are read on
// the pool, and read again when a save came while they were read.
//
// Each row keeps the text of its field (`draft`) and the stored name that text started
// from (`draftBase`): a commit that finds the draft unchanged or equal to the stored name
// saves nothing, and a stored name that changes while the user is typing leaves the typed
// text in place.
//
// GUI thread only.
class ManageFolders : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home screen makes one over its store for each showing of the sheet.")
    Q_PROPERTY(QString newName READ newName WRITE setNewName NOTIFY newNameChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY newNameChanged)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY countsChanged)
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY saveFailedChanged)
    Q_PROPERTY(bool confirmingDeletion READ confirmingDeletion NOTIFY pendingDeletionChanged)
    // The name of the folder the question is about, so that it says which one.
    Q_PROPERTY(QString pendingDeletionName READ pendingDeletionName NOTIFY pendingDeletionChanged)
    Q_PROPERTY(bool recentsVisible READ recentsVisible NOTIFY hiddenSmartRawChanged)
    Q_PROPERTY(bool imagesVisible READ imagesVisible NOTIFY hiddenSmartRawChanged)
    Q_PROPERTY(int recentsCount READ recentsCount NOTIFY countsChanged)
    Q_PROPERTY(int imagesCount READ imagesCount NOTIFY countsChanged)

public:
    enum Role {
        FolderIDRole = Qt::UserRole + 1,
        NameRole,
        DraftRole,
        ClipCountRole,
    };
    Q_ENUM(Role)

    // A context of its own over `container`; preferences in `defaults` (the app-group
    // suite when none); deleted cards' image files in `images`.
    ManageFolders(std::shared_ptr<ModelContainer> container, DefaultsSuite* defaults = nullptr,
                  ImageStore images = ImageStore::shared(), QObject* parent = nullptr);
    ~ManageFolders() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The name to store for what was typed: trimmed, at most 512 UTF-8 bytes cut on a
    // character boundary; nothing when no text is left.
    static std::optional<QString> normalizedFolderName(const QString& typed);

    QString newName() const { return m_newName; }
    void setNewName(const QString& name);
    bool canAdd() const { return normalizedFolderName(m_newName).has_value(); }
    bool canDelete() const { return m_rows.size() >= 2; }
    bool saveFailed() const { return m_saveFailed; }
    bool confirmingDeletion() const { return m_pendingDeletionID.has_value(); }
    const std::optional<QUuid>& pendingDeletionID() const { return m_pendingDeletionID; }
    QString pendingDeletionName() const;
    bool recentsVisible() const;
    bool imagesVisible() const;
    int recentsCount() const { return m_recentsCount; }
    int imagesCount() const { return m_imagesCount; }
    QString hiddenSmartRaw() const;

    // The add field's Return and button. A name that normalises to nothing adds nothing
    // and leaves the field as typed; after a failed save the field keeps the text too.
    // Returns at once; the field empties once the folder is saved.
    Q_INVOKABLE void addFolder();

    // A row's field: the text typed, focus gained or lost, Return.
    Q_INVOKABLE void setDraft(int row, const QString& text);
    Q_INVOKABLE void setEditing(int row, bool editing);
    Q_INVOKABLE void commitDraft(int row);
    // Every row's pending edit, as when the sheet closes.
    Q_INVOKABLE void commitAll();

    // Whether a change waits for the lease or is being saved.
    bool isSaving() const { return m_pendingSaves > 0; }
    // The sheet is gone: the manager deletes itself once the changes it was asked for
    // (renames, additions, a confirmed deletion) are saved, so none is lost on the way out.
    void deleteWhenSaved();

    // A drag of row `from` to before the row at `to` (the list's usual move offsets).
    Q_INVOKABLE void moveFolder(int from, int to);

    Q_INVOKABLE void askDeletion(int row);
    Q_INVOKABLE void cancelDeletion();
    // Deletes the folder with its cards once the store's write lease is had, and returns
    // at once.
    Q_INVOKABLE void confirmDeletion();

    Q_INVOKABLE void setSmartFolderVisible(const QString& raw, bool visible);

    Q_INVOKABLE void dismissSaveFailure();

    // Reads the folders and counts again; rows keep their drafts by folder. A store on disk
    // is read on a thread of the pool and the rows change when the read is in.
    Q_INVOKABLE void reload();
    // The folders are being read on the pool.
    bool isReading() const { return m_reading; }

signals:
    void newNameChanged();
    void saveFailedChanged();
    void pendingDeletionChanged();
    void hiddenSmartRawChanged();
    void countsChanged();
    // Give the add field focus again, so the next name can be typed at once.
    void addFieldFocusRequested();

private:
    // What the rows show, as values that can cross threads.
    struct Listing {
        struct Entry {
            QUuid id;
            QString name;
            int clipCount = 0;
        };
        QList<Entry> folders;
        int recentsCount = 0;
        int imagesCount = 0;
    };
    struct Row {
        QUuid id;
        // The stored name, as last read or saved here.
        QString name;
        int clipCount = 0;
        QString draft;
        QString draftBase;
        bool editing = false;
    };

    // Waits for the write lease, then makes `change` and saves it apart from the window
    // (see userWriteApart): `change` runs on the pool against that write's own context,
    // so it looks what it changes up there by id and takes the rest by value. A failed
    // wait, change or save keeps what is stored and raises the alert. `change` answers
    // false when there is nothing (left) to save. `done` learns whether the change was
    // saved.
    using Change = std::function<Result<bool>(ModelContext& own)>;
    using Done = std::function<void(bool saved)>;
    void saveWhenLeased(Change change, Done done);
    static QCoro::Task<void> runSave(QPointer<ManageFolders> self, Change change, Done done);
    void renameFolder(const QUuid& id, const QString& name);
    static Listing list(ModelContext& context);
    static QCoro::Task<void> readInBackground(QPointer<ManageFolders> self,
                                              ModelConfiguration configuration);
    void show(const Listing& listing);
    void saveEnded();
    void setSaveFailed(bool failed);
    void setPendingDeletion(const std::optional<QUuid>& id);
    void adoptStoredName(Row& row);
    void emitRowChanged(int row);

    std::shared_ptr<ModelContainer> m_container;
    std::unique_ptr<ModelContext> m_context;
    DefaultsSuite& m_defaults;
    ImageStore m_images;
    QList<Row> m_rows;
    QString m_newName;
    bool m_saveFailed = false;
    std::optional<QUuid> m_pendingDeletionID;
    int m_recentsCount = 0;
    int m_imagesCount = 0;
    int m_pendingSaves = 0;
    bool m_deleteWhenSaved = false;
    bool m_reading = false;
    bool m_readAgain = false;
};

} // namespace pinora
