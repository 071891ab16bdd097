#pragma once

#include "AutoPaste.h"
#include "CardReorderController.h"
#include "CardScope.h"
#include "MenuBarCopyGate.h"
#include "MenuBarPanelActions.h"
#include "Result.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace pinora {

class CardAssets;
class CardListModel;
class CardPreviewModel;
class ClipCard;
class DefaultsSuite;
class Folder;
class FolderSelectionModel;
class UpdateChecker;
class MenuBarDropHold;
class ModelContext;
class PasteFlow;
class Pasteboard;
class ShortcutStore;

// What the tray panel shows and does: the cards of one folder or smart folder (chosen
// apart from the main window and kept under "menuBar.selectedFolderID"), a copy of the
// chosen card through the copy gate, the capture of the clipboard into the shown folder,
// the auto-paste notice and the status toast. It never closes itself: a finished copy goes
// back to the controller, which closes the panel and pastes. GUI thread only.
class MenuBarPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the menu-bar controller.")
    Q_PROPERTY(QAbstractItemModel* cards READ cardModel CONSTANT)
    Q_PROPERTY(pinora::CardReorderController* reorder READ reorder CONSTANT)
    Q_PROPERTY(bool hasScope READ hasScope NOTIFY selectionChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectionChanged)
    Q_PROPERTY(QString titleIcon READ titleIcon NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList folderMenu READ folderMenu NOTIFY selectionChanged)
    Q_PROPERTY(QString copiedID READ copiedIDText NOTIFY copiedIDChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY autoPasteChanged)
    Q_PROPERTY(bool pastesDirectly READ pastesDirectly NOTIFY autoPasteChanged)
    Q_PROPERTY(bool isPasteDisabled READ isPasteDisabled NOTIFY pasteStateChanged)
    Q_PROPERTY(bool hasDuplicatePrompt READ hasDuplicatePrompt NOTIFY pasteStateChanged)
    Q_PROPERTY(QString duplicateMessage READ duplicateMessage NOTIFY pasteStateChanged)
    Q_PROPERTY(bool isDragOver READ isDragOver NOTIFY dragOverChanged)
    Q_PROPERTY(bool hasPendingUpdate READ hasPendingUpdate NOTIFY hasPendingUpdateChanged)
    Q_PROPERTY(QString cardSlotPrefix READ cardSlotPrefix NOTIFY shortcutsChanged)
    Q_PROPERTY(QString cardSlotSequence READ cardSlotSequence NOTIFY shortcutsChanged)
    Q_PROPERTY(QString folderSlotSequence READ folderSlotSequence NOTIFY shortcutsChanged)
    Q_PROPERTY(QString folderSlotPrefix READ folderSlotPrefix NOTIFY shortcutsChanged)
    Q_PROPERTY(QString pasteSequence READ pasteSequence NOTIFY shortcutsChanged)
    // The desktop's own paste keys (Ctrl+V, Shift+Insert) less the paste shortcut: two
    // shortcuts on one key are ambiguous, and neither would fire.
    Q_PROPERTY(QStringList standardPasteSequences READ standardPasteSequences NOTIFY
                   shortcutsChanged)
    Q_PROPERTY(QStringList nextFolderSequences READ nextFolderSequences NOTIFY shortcutsChanged)
    Q_PROPERTY(
        QStringList previousFolderSequences READ previousFolderSequences NOTIFY shortcutsChanged)
public:
    struct Services {
        ModelContext* context = nullptr;
        CardAssets* images = nullptr;
        Pasteboard* pasteboard = nullptr;
        ShortcutStore* shortcuts = nullptr;
        AutoPaste* autoPaste = nullptr;
        UpdateChecker* updater = nullptr;
        DefaultsSuite* groupDefaults = nullptr;
        DefaultsSuite* standardDefaults = nullptr;
        std::function<void(int)> scheduleSync;
    };
    struct Callbacks {
        // A card is on the clipboard; the second value tells later whether the clipboard
        // still holds it.
        std::function<void(MenuBarCopyGate::Ticket, std::function<QCoro::Task<bool>()>)> onCopied;
        std::function<void(std::optional<QUuid>)> onOpenMainWindow;
        std::function<void()> onShowUpdate;
    };

    static inline const QString selectionKey = QStringLiteral("menuBar.selectedFolderID");
    // How long the copied mark and the toasts stay.
    static constexpr std::chrono::milliseconds copiedMarkTime{650};
    static constexpr std::chrono::milliseconds toastTime{1600};
    static constexpr std::chrono::milliseconds overtakenToastTime{4000};

    MenuBarPanel(Services services, MenuBarCopyGate& gate, MenuBarDropHold& dropHold,
                 MenuBarPanelActions& panelActions, Callbacks callbacks, QObject* parent = nullptr);
    ~MenuBarPanel() override;

    CardListModel* cards() const { return m_cards.get(); }
    // The cards as shown: the stored order with a running drag's preview applied.
    QAbstractItemModel* cardModel() const;
    // Drag reordering of the shown folder's cards; off in a smart folder.
    CardReorderController* reorder() const { return m_reorder.get(); }
    std::optional<CardScope> scope() const { return m_scope; }
    bool hasScope() const { return m_scope.has_value(); }
    // The shown folder or smart folder: the stored choice while it is still there, else the
    // main window's folder, else the first entry of the switcher.
    std::optional<QUuid> resolvedID() const;
    // Visible smart folders first, then the folders in display order.
    QList<QUuid> switchTargetIDs() const;
    QString title() const;
    QString titleIcon() const;
    QVariantList folderMenu() const;

    std::optional<QUuid> copiedID() const { return m_copiedID; }
    QString copiedIDText() const;
    QString status() const { return m_status; }

    bool autoPasteEnabled() const { return m_autoPasteEnabled; }
    AutoPaste::PermissionStatus autoPastePermission() const { return m_permission; }
    // Which auto-paste notice shows: "" (none), "disabled", "permission" (with
    // "notGranted" or "needsReview" in `permissionName`) or "secureInput".
    QString notice() const;
    Q_INVOKABLE QString permissionName() const;
    bool pastesDirectly() const;
    bool isPasteDisabled() const;
    bool hasDuplicatePrompt() const;
    QString duplicateMessage() const;
    bool hasPendingUpdate() const;

    QString cardSlotPrefix() const;
    QString cardSlotSequence() const;
    QString folderSlotSequence() const;
    // "Ctrl+Alt+" as the folder menu shows it beside the slot digits.
    QString folderSlotPrefix() const;
    QString pasteSequence() const;
    QStringList standardPasteSequences() const;
    QStringList nextFolderSequences() const;
    QStringList previousFolderSequences() const;

    // Where the thumbnail of an image card is read from; Image loads it off the GUI thread.
    // The card thumbnail provider's picture of the card: its file here, or, for a card
    // pulled without its files, the picture the card contents bring; a new blob reloads it.
    Q_INVOKABLE QString thumbnailUrl(const QString& cardID, const QString& blobID) const;
    // Whether a card shows a swatch: a colour card whose code parses, a fully transparent
    // colour too.
    Q_INVOKABLE static bool hasSwatch(const QString& type, const QString& content);
    // The colour a colour card's code stands for; transparent for any other card or text.
    Q_INVOKABLE static QColor swatchColor(const QString& type, const QString& content);
    // The grid's rules for the label on a colour swatch, so a colour reads alike in both:
    // the code as the grid writes it, and its colour.
    Q_INVOKABLE static QString swatchLabel(const QString& content);
    Q_INVOKABLE static bool swatchLabelIsWhite(const QColor& color, bool dark);
    // A card id as the panel compares them.
    Q_INVOKABLE static QString idText(const QVariant& id);
    // The tint and badge symbol of a card type's raw value.
    Q_INVOKABLE static QColor typeTint(const QString& type);
    Q_INVOKABLE static QString typeIcon(const QString& type);

    // The height of the card grid for `count` cards: one to three rows of 124 points.
    Q_INVOKABLE static int gridHeight(int count);

    // Each time the panel is shown.
    void appeared();
    Q_INVOKABLE void refreshAutoPaste();
    Q_INVOKABLE void enableAutoPaste();
    Q_INVOKABLE void requestAutoPaste();

    // Copies the card with that id; `fromShortcut` records the slot shortcut's use.
    Q_INVOKABLE void copyCard(const QString& id, bool fromShortcut = false);
    Q_INVOKABLE void copyRow(int row, bool fromShortcut = false);
    Q_INVOKABLE void selectFolder(const QString& id);
    Q_INVOKABLE void selectSlot(int slot);
    Q_INVOKABLE void cycleFolder(int step);
    Q_INVOKABLE void pasteClipboard();
    Q_INVOKABLE void confirmDuplicate();
    Q_INVOKABLE void cancelDuplicate();
    Q_INVOKABLE void openMainWindow();
    Q_INVOKABLE void showUpdate();
    Q_INVOKABLE void reorderFailed();

    // Something is dragged over the panel, or was dropped on it.
    bool isDragOver() const;
    void setDragOver(bool over);
    // Takes what was dropped; `dropped` is kept until the drop has been read.
    void acceptDrop(std::shared_ptr<QMimeData> dropped);

    // The copy of one card, to its end: public for tests that wait for it.
    QCoro::Task<> copy(std::shared_ptr<ClipCard> card);
    // Shows `text` for `duration`, then clears it unless another text replaced it.
    QCoro::Task<> showStatus(QString text, std::chrono::milliseconds duration);

signals:
    void selectionChanged();
    void copiedIDChanged();
    void statusChanged();
    void autoPasteChanged();
    void pasteStateChanged();
    void hasPendingUpdateChanged();
    void shortcutsChanged();
    void dragOverChanged();
    // A text for screen readers.
    void announced(const QString& text);

private:
    QCoro::Task<> writeCopy(std::shared_ptr<ClipCard> card, std::optional<QByteArray> bytes,
                            MenuBarCopyGate::Ticket ticket);
    // True when the copy stops before it writes: a newer copy took over, somebody else's
    // copy did (which the panel says), or the card went away.
    QCoro::Task<bool> copyDropped(std::shared_ptr<ClipCard> card, MenuBarCopyGate::Ticket ticket);
    QCoro::Task<> finishCopy(QUuid cardID, MenuBarCopyGate::Ticket ticket,
                             std::function<QCoro::Task<bool>()> stillHolds);
    QCoro::Task<> runPaste();
    QCoro::Task<> runConfirm();
    QCoro::Task<> runDrop(std::shared_ptr<QMimeData> dropped);
    void showLoadingMessage(const std::shared_ptr<ClipCard>& card, MenuBarCopyGate::Ticket ticket,
                            bool gone);
    void report(const std::optional<QString>& text);
    void setCopiedID(std::optional<QUuid> id);
    void setStatus(const QString& status);
    void reloadFolders();
    void updateScope();
    void noteFirstCard();
    void select(const std::optional<QUuid>& id);
    void runPendingAction();
    std::shared_ptr<Folder> captureFolder() const;
    // Where a paste puts its cards: the capture folder, or the starter folder made for it.
    static QCoro::Task<Result<std::shared_ptr<Folder>>> pasteFolderOf(QPointer<MenuBarPanel> self);
    QString sequence(int action) const;

    Services m_services;
    MenuBarCopyGate& m_gate;
    MenuBarDropHold& m_dropHold;
    QPointer<MenuBarPanelActions> m_panelActions;
    Callbacks m_callbacks;
    std::unique_ptr<CardListModel> m_cards;
    std::unique_ptr<CardReorderController> m_reorder;
    std::unique_ptr<CardPreviewModel> m_preview;
    std::unique_ptr<PasteFlow> m_pasteFlow;
    std::unique_ptr<FolderSelectionModel> m_selection;
    QList<std::shared_ptr<Folder>> m_folders;
    std::optional<CardScope> m_scope;
    // What selectionChanged last announced.
    struct Shown {
        bool hasScope = false;
        QString title;
        QString titleIcon;
        QVariantList folderMenu;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> m_shown;
    std::optional<QUuid> m_copiedID;
    // The card the first slot's digit chooses now, as last logged.
    QUuid m_firstCard;
    QString m_status;
    bool m_autoPasteEnabled = false;
    AutoPaste::PermissionStatus m_permission = AutoPaste::PermissionStatus::notGranted;
    // Known only from the probe right before a paste: the probe grabs the keyboard for a
    // moment, which must not happen on a timer or a preference change.
    bool m_secureInputActive = false;
};

} // namespace pinora
