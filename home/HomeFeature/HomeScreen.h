#pragma once

#include "CardScope.h"
#include "ClipboardMessages.h"
#include "DailyHintModel.h"
#include "HomeAddAction.h"
#include "ManageFolders.h"
#include "ManualSyncFlow.h"
#include "SelectionActions.h"
#include "ToastCenter.h"

#include "CardSelection.h"
#include "CardsEnvironment.h"
#include "CardsScrollMemory.h"
#include "ContentDrop.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace pinora {

class CardCopyFeedback;
class CardEditorSheet;
class ClipCard;
class DeepLinkRouter;
class CardSearch;
class Folder;
class FolderSelectionModel;
class HomeEnvironment;
class HomeViewModel;
class PasteFlow;
class SyncEngineState;
class SyncRequestGate;
class SyncStatus;

// One main window's home screen, apart from its layout: the models that belong to the
// window (toast, copy feedback, folder selection, paste flow, view model, the grid's
// cards), the state the screen decides on (search, sheets, the direction of the last
// folder step), the live folders it shows, and the operations of its toolbar, board and
// keys. A new home screen builds new models; the folder it shows is kept in the shared
// preferences.
//
// Made in QML with the program's environment; it builds its models once the environment
// is set and starts the launch work when the view calls appear().
class HomeScreen : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(pinora::HomeEnvironment* environment READ environment WRITE setEnvironment NOTIFY
                   environmentChanged)
    Q_PROPERTY(pinora::ToastCenter* toast READ toast CONSTANT)
    Q_PROPERTY(
        pinora::CardsEnvironment* cardsEnvironment READ cardsEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(pinora::CardSelection* selection READ selection NOTIFY environmentChanged)
    Q_PROPERTY(pinora::PasteFlow* pasteFlow READ pasteFlow NOTIFY environmentChanged)
    Q_PROPERTY(
        pinora::SelectionActions* selectionActions READ selectionActions NOTIFY environmentChanged)
    Q_PROPERTY(pinora::ManualSyncFlow* syncFlow READ syncFlow NOTIFY environmentChanged)
    Q_PROPERTY(pinora::DailyHintModel* hints READ hints NOTIFY environmentChanged)
    // The library's search for the results view; made with the first search text.
    Q_PROPERTY(QObject* cardSearch READ cardSearchObject NOTIFY cardSearchChanged)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchChanged)
    Q_PROPERTY(
        bool isSearchPresented READ isSearchPresented WRITE setSearchPresented NOTIFY searchChanged)
    Q_PROPERTY(bool showsSearchField READ showsSearchField NOTIFY searchChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchChanged)
    Q_PROPERTY(int switchDirection READ switchDirection NOTIFY switchDirectionChanged)

    Q_PROPERTY(bool hasScope READ hasScope NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeKey READ scopeKey NOTIFY scopeChanged)
    // The scope as the card grid takes it: {"folder": id} or {"smart": raw value}.
    Q_PROPERTY(QVariant gridScope READ gridScope NOTIFY scopeChanged)
    Q_PROPERTY(bool hasCurrentFolderName READ hasCurrentFolderName NOTIFY scopeChanged)
    Q_PROPERTY(QString currentFolderName READ currentFolderName NOTIFY scopeChanged)
    Q_PROPERTY(QString currentFolderIconName READ currentFolderIconName NOTIFY scopeChanged)
    Q_PROPERTY(QString folderMenuAccessibleName READ folderMenuAccessibleName NOTIFY scopeChanged)
    Q_PROPERTY(QVariantList folderMenu READ folderMenu NOTIFY folderMenuChanged)
    // The selection bar's move targets: the folders in display order.
    Q_PROPERTY(QVariantList moveTargets READ moveTargets NOTIFY folderMenuChanged)

    Q_PROPERTY(bool showingEditor READ showingEditor WRITE setShowingEditor NOTIFY sheetsChanged)
    // The editor sheet's state while it is shown (a CardEditorSheet), else null.
    Q_PROPERTY(QObject* editor READ editorObject NOTIFY sheetsChanged)
    Q_PROPERTY(bool showManageFolders READ showManageFolders WRITE setShowManageFolders NOTIFY
                   sheetsChanged)
    // The folder manager's model while its sheet is shown, else null.
    Q_PROPERTY(pinora::ManageFolders* folderManager READ folderManager NOTIFY sheetsChanged)
    // The manual sync asks for a sign-in; whoever shows the sign-in sheet follows this and
    // calls signInSheetClosed() once it has closed.
    Q_PROPERTY(bool signInSheetShown READ signInSheetShown NOTIFY signInSheetShownChanged)
    Q_PROPERTY(
        bool showImagePicker READ showImagePicker WRITE setShowImagePicker NOTIFY sheetsChanged)
    Q_PROPERTY(bool isDropEnabled READ isDropEnabled NOTIFY dropEnabledChanged)
    // Where the window's grid was left, for a grid built again for the same scope (after a
    // search, say); forgotten whenever another folder or smart folder is shown.
    Q_PROPERTY(QObject* scrollMemory READ scrollMemory CONSTANT)

public:
    // What keeps a drop out: each condition must hold for the window to take it.
    struct DropConditions {
        bool selectionActive = false;
        bool pasteBusy = false;
        bool promptPending = false;
        bool signInSheetShown = false;
        bool editorShown = false;
        bool manageFoldersShown = false;
    };
    static bool isDropEnabled(const DropConditions& conditions);

    // A row of the folder menu: a smart folder, a folder, a divider or the manage entry.
    struct MenuEntry {
        enum class Kind { smartFolder, folder, divider, manage };
        Kind kind = Kind::divider;
        QUuid id;
        QString name;
        QString iconName;
        bool isCurrent = false;
        // The accessibility identifier, counted per section.
        QString objectName;

        friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    };

    explicit HomeScreen(QObject* parent = nullptr);
    ~HomeScreen() override;

    void classBegin() override {}
    void componentComplete() override;

    HomeEnvironment* environment() const { return m_environment; }
    void setEnvironment(HomeEnvironment* environment);

    ToastCenter* toast() const { return m_toast.get(); }
    CardsEnvironment* cardsEnvironment() const { return m_cardsEnvironment.get(); }
    CardSelection* selection() const { return m_selection.get(); }
    PasteFlow* pasteFlow() const { return m_pasteFlow.get(); }
    SelectionActions* selectionActions() const { return m_selectionActions.get(); }
    ManualSyncFlow* syncFlow() const { return m_syncFlow.get(); }
    DailyHintModel* hints() const { return m_hints.get(); }
    CardsScrollMemory* scrollMemory() const { return m_scrollMemory.get(); }
    QObject* cardSearchObject() const;
    HomeViewModel* viewModel() const { return m_home.get(); }
    FolderSelectionModel* folderSelection() const { return m_folderSelection.get(); }
    const QList<std::shared_ptr<Folder>>& folders() const { return m_folders; }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool isSearchPresented() const { return m_isSearchPresented; }
    void setSearchPresented(bool presented);
    bool showsSearchField() const;
    QString searchQuery() const;
    int switchDirection() const { return m_switchDirection; }

    std::optional<CardScope> currentScope() const;
    bool hasScope() const { return currentScope().has_value(); }
    QString scopeKey() const;
    QVariant gridScope() const;
    bool hasCurrentFolderName() const { return currentFolderNameValue().has_value(); }
    QString currentFolderName() const { return currentFolderNameValue().value_or(QString()); }
    std::optional<QString> currentFolderNameValue() const;
    QString currentFolderIconName() const;
    QString folderMenuAccessibleName() const;
    QList<MenuEntry> folderMenuEntries() const;
    QVariantList folderMenu() const;
    QVariantList moveTargets() const;

    bool showingEditor() const { return m_showingEditor; }
    void setShowingEditor(bool shown);
    QObject* editorObject() const;
    bool showManageFolders() const { return m_showManageFolders; }
    void setShowManageFolders(bool shown);
    ManageFolders* folderManager() const { return m_folderManager.get(); }
    bool signInSheetShown() const;
    bool showImagePicker() const { return m_showImagePicker; }
    void setShowImagePicker(bool shown);
    bool isDropEnabled() const;

    // The view appeared: install the view model's hooks, take a pending app action and
    // start the launch work (once per home screen).
    Q_INVOKABLE void appear();
    // The window became active, or the last window was hidden or minimised (X11 has no
    // background phase of its own).
    Q_INVOKABLE void sceneActivated();
    Q_INVOKABLE void sceneWentToBackground();
    Q_INVOKABLE bool stepFolder(int offset);
    Q_INVOKABLE void selectFolderSlot(int slot);
    // The folder menu has opened (for the log).
    Q_INVOKABLE void noteFolderMenuOpened() const;
    // The grid says whether it is still reading the cards of the scope it was given.
    Q_INVOKABLE void noteGridLoading(bool loading);
    // A folder menu row; the text of its id.
    Q_INVOKABLE void selectScope(const QString& id);
    void switchFolder(const AppAction& action);
    void handlePendingAction();

    void perform(const HomeAddAction& action);
    // The window's paste command, the paste button and the paste action.
    Q_INVOKABLE void paste();
    Q_INVOKABLE void newTextCard();
    // Opens the editor on a stored card (the grid's Edit); a card no longer stored opens
    // nothing.
    Q_INVOKABLE void beginEditing(const QString& cardID);
    Q_INVOKABLE void newImageCard();
    // The image file the user chose; read off the GUI thread within the image limit.
    Q_INVOKABLE void importImage(const QUrl& file);
    Q_INVOKABLE void imageImportFailed();
    // What the drop target took in while the drop landed.
    Q_INVOKABLE void acceptDrop(pinora::ContentDrop* content);

    // The selection bar's move to the folder named by its id text.
    Q_INVOKABLE void moveSelection(const QString& folderID);
    // The sync button, the sync action and a tip that leads to sync.
    Q_INVOKABLE void startManualSync();
    Q_INVOKABLE void signInSheetClosed();
    // A tap on the daily tip above the cards.
    Q_INVOKABLE void openHintDestination();

    Q_INVOKABLE void confirmDuplicate();
    Q_INVOKABLE void dismissDuplicate();

    // Search keys: true when the key opened the search (Ctrl+F).
    Q_INVOKABLE bool handleSearchKey(int key, int modifiers, bool sheetShown);
    // The results view found its groups (a SearchResultsModel): the count goes to the log.
    Q_INVOKABLE void noteSearchResults(QObject* results) const;
    // Editing of the field ended with `fieldText` in it.
    Q_INVOKABLE void searchEditingEnded(const QString& fieldText);

signals:
    void environmentChanged();
    void searchChanged();
    void switchDirectionChanged();
    void scopeChanged();
    void folderMenuChanged();
    void sheetsChanged();
    void dropEnabledChanged();
    // The field should take the keyboard focus (the search opened, or Ctrl+F).
    void searchFocusRequested();
    void cardSearchChanged();
    void signInSheetShownChanged();
    // The manual sync wants the user signed in: show the sign-in sheet.
    void signInRequested();
    // A tip leads to the settings window, on the pane named ("guides", "menuBar",
    // "shortcuts").
    void settingsRequested(const QString& pane);
    // The scope moved by a step to the next or previous folder (switchDirection tells
    // which way), as opposed to a jump.
    void folderStepped();

private:
    void build();
    void reloadFolders();
    void followScope();
    void logScope();
    void sayShown(const QByteArray& line);
    void selectionChanged();
    void hiddenSmartFoldersChanged();
    void runDrop(ClipboardCapture::Snapshot snapshot);
    void endSearch();
    void dismissOverlays();
    DropConditions dropConditions() const;
    void noteDropEnabled();
    // Sets a sheet's flag; true when it changed.
    bool setSheet(bool& flag, bool shown);
    void startSearching();
    void buildSync(const HomeEnvironment& environment);
    // After a sign-out reset: the launch sync when somebody is signed in, then the starter
    // folders when the library has none. Runs to its end without the screen.
    static QCoro::Task<void> afterReset(QPointer<HomeViewModel> home);
    void refreshHints();

    QPointer<HomeEnvironment> m_environment;
    bool m_completed = false;
    std::unique_ptr<ToastCenter> m_toast;
    std::unique_ptr<CardsScrollMemory> m_scrollMemory = std::make_unique<CardsScrollMemory>();
    std::unique_ptr<CardCopyFeedback> m_copyFeedback;
    std::unique_ptr<FolderSelectionModel> m_folderSelection;
    std::unique_ptr<HomeViewModel> m_home;
    std::unique_ptr<PasteFlow> m_pasteFlow;
    std::unique_ptr<CardSelection> m_selection;
    std::unique_ptr<CardsEnvironment> m_cardsEnvironment;
    std::unique_ptr<CardSearch> m_search;
    std::unique_ptr<SelectionActions> m_selectionActions;
    std::unique_ptr<DailyHintModel> m_hints;
    // Stands in while the program hands down no engine.
    std::unique_ptr<SyncEngineState> m_ownEngine;
    std::unique_ptr<SyncStatus> m_syncStatus;
    std::unique_ptr<SyncRequestGate> m_syncRequests;
    std::unique_ptr<ManualSyncFlow> m_syncFlow;
    std::unique_ptr<ManageFolders> m_folderManager;
    QList<std::shared_ptr<Folder>> m_folders;
    // The names of m_folders when they were last read, in the same order.
    QStringList m_folderNames;

    QString m_searchText;
    bool m_isSearchPresented = false;
    int m_switchDirection = 1;
    bool m_showingEditor = false;
    QPointer<CardEditorSheet> m_editor;
    // The card the next editor opens on; none for a new text card.
    std::shared_ptr<ClipCard> m_editingCard;
    bool m_showManageFolders = false;
    bool m_showImagePicker = false;
    bool m_dropEnabled = true;
    std::optional<CardScope> m_shownScope;
    bool m_gridLoading = false;
    QList<QByteArray> m_heldShownLines;
};

} // namespace pinora
