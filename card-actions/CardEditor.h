#pragma once

#include "EditedCard.h"
#include "Error.h"
#include "Result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class ClipCard;
class Folder;
class ModelContext;

// What the editor sheet decides: the snapshot it edits against, Save for an existing and
// for a new card, what a failure shows, and the choice offered when the card was deleted
// elsewhere. The sheet binds its fields and alerts to this and closes on closeRequested.
//
// A stored card's body may run to many megabytes: the snapshot is taken on the thread pool
// (see CardBody), and a body longer than the text editor lays out within a frame is not
// given to it. Such a body is shown by a short preview, only its title can be changed, and
// a save leaves the body as it is stored.
class CardEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY fieldsChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY fieldsChanged)
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(bool canSave READ canSave NOTIFY fieldsChanged)
    Q_PROPERTY(bool saveFailed READ saveFailed WRITE setSaveFailed NOTIFY alertsChanged)
    Q_PROPERTY(
        bool contentTooLarge READ contentTooLarge WRITE setContentTooLarge NOTIFY alertsChanged)
    Q_PROPERTY(bool cardDeletedElsewhere READ cardDeletedElsewhere WRITE setCardDeletedElsewhere
                   NOTIFY alertsChanged)
    // The card's body could not be read from the store: nothing to edit, and nothing lost.
    Q_PROPERTY(bool readFailed READ readFailed WRITE setReadFailed NOTIFY alertsChanged)
    Q_PROPERTY(bool canSaveAsNew READ canSaveAsNew NOTIFY fieldsChanged)
    Q_PROPERTY(QString deletedMessageKey READ deletedMessageKey NOTIFY fieldsChanged)
    // A save waits for the store in line: the sheet stays live meanwhile.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // False for a body too long for the text editor; its start is then contentPreview.
    Q_PROPERTY(bool contentEditsHere READ contentEditsHere NOTIFY fieldsChanged)
    Q_PROPERTY(QString contentPreview READ contentPreview NOTIFY fieldsChanged)

public:
    // The longest body the text editor is given, in UTF-8 bytes, and the longest run of
    // characters without whitespace in it. Measured on a TextArea under Xvfb: lines of
    // prose took 5 ms to lay out for 32 KiB and 15 ms for 64 KiB on a quiet machine, and
    // up to three times that on a busy one; text with nowhere to wrap took 3 ms for 8 KiB,
    // 10 ms for 16 KiB and 150 ms for 50 KiB, and as long again for every key typed in it.
    static constexpr qsizetype editableBytes = 32 * 1024;
    static constexpr qsizetype editableRun = 8 * 1024;
    // How much of a longer body the editor shows, in UTF-8 bytes.
    static constexpr qsizetype previewBytes = 2048;

    // Whether the text editor is given `content` to edit.
    static bool editsHere(QStringView content);
    // The start of a body too long to edit here, cut between characters.
    static QString previewOf(QStringView content);

    // `folder` is where a new card goes; `card` is none for a new card. `context` must
    // outlive the editor.
    CardEditor(ModelContext& context, std::shared_ptr<Folder> folder,
               std::shared_ptr<ClipCard> card, QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString content() const { return m_content; }
    void setContent(const QString& content);
    bool isNew() const { return !m_card; }
    // None for a new card, and for a stored one until its body has been read.
    const std::optional<EditedCard>& edited() const { return m_snapshot; }
    bool contentEditsHere() const { return m_contentEditsHere; }
    QString contentPreview() const { return m_contentPreview; }

    // A title-only card may always be saved; otherwise the content needs a character
    // other than whitespace.
    bool canSave() const;
    bool canSaveAsNew() const;
    // "editor.deleted.message" when save as new is offered, else the title-only message.
    QString deletedMessageKey() const;

    bool saveFailed() const { return m_saveFailed; }
    void setSaveFailed(bool on);
    bool contentTooLarge() const { return m_contentTooLarge; }
    void setContentTooLarge(bool on);
    bool cardDeletedElsewhere() const { return m_cardDeletedElsewhere; }
    void setCardDeletedElsewhere(bool on);
    bool readFailed() const { return m_readFailed; }
    void setReadFailed(bool on);
    bool saving() const { return m_saving; }

    // Fills the title at once and takes the snapshot once, its body read on the thread
    // pool; the fields follow when it is in (at once for a store in memory). Save waits
    // for it. A card gone meanwhile shows cardDeletedElsewhere; a store that cannot be read
    // shows readFailed.
    Q_INVOKABLE void prepare();
    // Both wait for the store's write lease in line and write apart from the window (see
    // userWriteApart); closeRequested is sent once the save is done. A store in memory is
    // written before they return. A store that stays busy shows saveFailed, and what the
    // user typed stays.
    Q_INVOKABLE void save();
    Q_INVOKABLE void saveAsNew();
    Q_INVOKABLE void discard();

    // Once awaited content has arrived: a fresh snapshot of the card and its content in
    // the editor; a title the user has typed meanwhile stays.
    QCoro::Task<void> takeDownloadedContent();

signals:
    void fieldsChanged();
    // The snapshot was taken or replaced.
    void snapshotChanged();
    void alertsChanged();
    void closeRequested();
    void savingChanged();

private:
    // What a stored card opens with, made where its body was read.
    struct Opening;

    // Reads the card's snapshot off the window's thread and takes it.
    QCoro::Task<void> takeSnapshot();
    void take(Opening opening);

    // One save, written apart from the window on a connection of its own; empty when
    // there is nothing to save.
    using Write = std::function<Status(ModelContext& own)>;

    // Runs the save in line for the store; on success the sheet closes, else the alert of
    // the failure shows.
    QCoro::Task<void> saveInLine(Write write);
    // The edit of the card, or the new card the editor was opened for.
    Write editWrite();
    // Puts a new card into the first live folder of: `into`, the editor's folder, the
    // library's first, the seeded starter folder.
    Write insertion(std::shared_ptr<ClipCard> card, std::optional<QUuid> into) const;
    void setSaving(bool on);
    void showFailure(const Error& error);
    std::shared_ptr<Folder> liveFolder(const std::shared_ptr<Folder>& folder) const;

    ModelContext& m_context;
    std::shared_ptr<Folder> m_folder;
    std::shared_ptr<ClipCard> m_card;
    std::optional<EditedCard> m_snapshot;
    bool m_opening = false;
    // The title the field was last filled with: a snapshot arriving replaces the title
    // only while it still shows this one.
    QString m_filledTitle;
    QString m_title;
    QString m_content;
    bool m_contentEditsHere = true;
    QString m_contentPreview;
    bool m_saveFailed = false;
    bool m_contentTooLarge = false;
    bool m_cardDeletedElsewhere = false;
    bool m_readFailed = false;
    bool m_saving = false;
};

} // namespace pinora
