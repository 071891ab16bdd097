#pragma once

#include "CardEditor.h"
#include "CardShareActions.h"
#include "EditedCard.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class CardAssets;
class ClipCard;
class Folder;
class ModelContext;

// What the editor sheet shows besides the editor's own fields: its title, which content
// area a card gets, the preview of an image card, the download of awaited content, and
// the saves, which wait for the store's "write" lease on a worker thread so the window
// never stops while another process writes. The window that presents the sheet makes one
// per presentation and drops it when the sheet closes (closeRequested).
//
// `context` and `assets` must outlive the sheet.
class CardEditorSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window that presents the editor makes it.")
    Q_PROPERTY(pinora::CardEditor* editor READ editor CONSTANT)
    Q_PROPERTY(QString sheetTitle READ sheetTitle CONSTANT)
    Q_PROPERTY(ContentArea contentArea READ contentArea NOTIFY snapshotChanged)
    Q_PROPERTY(QString lockedText READ lockedText NOTIFY snapshotChanged)
    Q_PROPERTY(QString note READ note NOTIFY snapshotChanged)
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(bool downloadingContent READ downloadingContent NOTIFY downloadingContentChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    // Save is offered by the editor's rule and not while a save is already under way.
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    // The stored card can be shared from the sheet: it has something to share, the window
    // gave the sheet a way to share, and no share is under way.
    Q_PROPERTY(bool canShare READ canShare NOTIFY shareChanged)
    // The localisation key of a share that went wrong, until the user closes its alert
    // (set to empty); empty otherwise.
    Q_PROPERTY(QString shareProblem READ shareProblem WRITE setShareProblem NOTIFY shareChanged)

public:
    // What the content section holds: the text editor, or one of the title-only rows;
    // nothing yet while a stored card's body is read (Opening), and the start of a body
    // too long for the text editor (LongText).
    enum class ContentArea { TextEditor, ImagePreview, DownloadRow, LockedText, LongText, Opening };
    Q_ENUM(ContentArea)

    CardEditorSheet(ModelContext& context, CardAssets& assets, std::shared_ptr<Folder> folder,
                    std::shared_ptr<ClipCard> card, QObject* parent = nullptr);

    CardEditor* editor() const { return m_editor; }
    QString sheetTitle() const;
    ContentArea contentArea() const;
    QString lockedText() const;
    QString note() const;
    QImage image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    bool downloadingContent() const { return m_downloadingContent; }
    bool isSaving() const { return m_isSaving; }
    bool canSave() const { return !m_isSaving && m_editor->canSave(); }
    bool canShare() const;
    QString shareProblem() const { return m_shareProblem; }
    void setShareProblem(const QString& key);

    // What the sheet shares through; without it the sheet offers no share.
    void setSharing(CardShareActions::Services services);

    // The snapshot the sheet edits against: the editor's; none for a new card, and for a
    // stored one until its body has been read.
    std::optional<EditedCard> edited() const;

    // When the sheet comes on screen: the snapshot, and the content loads it needs.
    Q_INVOKABLE void prepare();
    Q_INVOKABLE void save();
    Q_INVOKABLE void saveAsNew();
    Q_INVOKABLE void discard();
    // The card as stored (not the text being edited) through "export" (asks for a place
    // through exportReady), "open", "showInFolder" or "copyFile".
    Q_INVOKABLE void share(const QString& how);
    // Writes the share file where the export's chooser said: `destination` as it handed
    // it back, in `folder`, the folder it showed. A file already there is replaced only when
    // `replace` says the user agreed; otherwise it stays as it is and exportWouldReplace asks.
    Q_INVOKABLE void exportShare(const QString& shareFile, const QUrl& destination,
                                 const QUrl& folder, bool replace = false);

    // The preview of an image card, then the download of awaited content. The sheet
    // starts it from prepare(); public for tests that await it.
    QCoro::Task<void> loadContent();

    // How long a save waits in line for the store: an edit a second, a new card as long as
    // a creation would wait itself.
    static std::chrono::milliseconds editPatience();
    static std::chrono::milliseconds creationPatience();

signals:
    void snapshotChanged();
    void imageChanged();
    void downloadingContentChanged();
    void isSavingChanged();
    void canSaveChanged();
    void closeRequested();
    void shareChanged();
    // A share file is ready to be exported; the view asks where.
    void exportReady(const QString& shareFile, const QString& suggestedName);
    // An export found a file named `fileName` at the place chosen and wrote nothing; the view
    // asks whether to replace it, and exports again with the same place if so.
    void exportWouldReplace(const QString& shareFile, const QUrl& destination,
                            const QUrl& folder, const QString& fileName);

private:
    QCoro::Task<void> underWriteLease(std::function<void()> step,
                                      std::chrono::milliseconds patience);
    void startSave(std::function<void()> step, std::chrono::milliseconds patience);
    QCoro::Task<void> loadPreviewImage();
    QCoro::Task<void> downloadContent();
    void setSaving(bool on);
    void setDownloadingContent(bool on);
    // Starts loadContent() once the sheet is on screen and the snapshot is in.
    void startLoading();
    void setSharingBusy(bool on);
    QCoro::Task<void> shareCard(CardShareActions::Way way);
    QCoro::Task<void> exportTo(QString shareFile, QUrl destination, QUrl folder, bool replace);

    ModelContext& m_context;
    CardAssets& m_assets;
    std::shared_ptr<ClipCard> m_card;
    QPointer<CardEditor> m_editor;
    QImage m_image;
    bool m_downloadingContent = false;
    bool m_isSaving = false;
    bool m_prepared = false;
    bool m_loadStarted = false;
    std::optional<CardShareActions::Services> m_sharing;
    bool m_isSharing = false;
    QString m_shareProblem;
};

} // namespace pinora
