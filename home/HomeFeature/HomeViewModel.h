#pragma once

#include "ClipboardMessages.h"
#include "Error.h"
#include "PasteFlow.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class AppActions;
class CardAssets;
class CardCopyFeedback;
class ClipCard;
class Folder;
class FolderSelectionModel;
class ModelContext;
class SyncEngineState;
class ToastCenter;

// The home screen's work that is not layout: the window's launch work, the copy of the
// card a widget link names, a sync after a local change, the destination of new cards,
// the import of an image, and the toasts of copies, pastes and drops. One per home
// screen, on the GUI thread.
//
// The launch work runs once per view model, in this order: repair the folder selection,
// take a pending card link, publish the folder switcher, reload the widgets, seed the
// starter folders when signed out, the launch sync (only while auto-sync is on), seed the
// starter folders if there still are none, fold the usage ledger into the cards, and
// repair the selection again. A signed-in user thus gets the starter folders only when
// the launch sync brought no folder of the account.
class HomeViewModel : public QObject {
    Q_OBJECT
public:
    using Folders = QList<std::shared_ptr<Folder>>;

    // What the home screen uses of the sync engine. Without an engine nothing syncs and
    // auto-sync reads as off.
    struct Sync {
        std::function<bool()> enabled;
        std::function<bool()> isAutoSyncEnabled;
        // Runs one round, or returns at once when asked only-if-auto-sync with it off.
        std::function<QCoro::Task<void>(bool onlyIfAutoSync)> syncNow;

        static Sync none();
        // Everything through `engine`, which must outlive the copies.
        static Sync over(SyncEngineState& engine);
    };

    struct Dependencies {
        ModelContext& context;
        CardAssets& images;
        ToastCenter& toast;
        CardCopyFeedback& copyFeedback;
        FolderSelectionModel& selection;
        AppActions* actions = nullptr;
        Sync sync = Sync::none();
        // The signed-in user's id; nothing while signed out.
        std::function<std::optional<QString>()> currentUserID{};
        // The card named by a pending copy link, taken from the link router.
        std::function<std::optional<QUuid>()> takeDeepLink{};
        // Reports an error to the crash reporter under a fixed context label.
        std::function<void(const Error&, const char* context)> recordFailure{};
        // Tells the widgets to reload.
        std::function<void()> reloadWidgets{};
    };

    explicit HomeViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~HomeViewModel() override;

    // Installed by the home screen: close its sheets and duplicate prompt, end the search,
    // and forget a manual sync waiting for a sign-in.
    std::function<void()> dismissOverlays;
    std::function<void()> endSearch;
    std::function<void()> cancelSyncFlow;

    // The signed-in user's id; nothing while signed out.
    std::optional<QString> currentUserID() const;

    // Starts the launch work unless it was started before; false when it was.
    bool bootstrap(Folders folders);
    bool hasBootstrapped() const { return m_bootstrapped; }

    void consumeDeepLink(const Folders& folders);
    QCoro::Task<void> launchSync();
    // Seeds the starter folders when the library has no folder; the wait for the store's
    // lease leaves the window free.
    QCoro::Task<void> ensureStarterFolders();
    void syncIfEnabled();
    // Makes the folder or smart folder current when it may be shown, else repairs.
    void selectFolder(const QUuid& id);
    // Where new cards go: the current folder, the first folder while a smart folder is
    // shown, else a starter folder made now. Nothing (and a toast) when that failed.
    QCoro::Task<std::shared_ptr<Folder>> destinationFolder();
    QCoro::Task<void> addImage(QByteArray bytes);
    void showCaptureResult(const PasteFlow::Step& step, CaptureSource source);
    // The window became active: fold the usage ledger, then a sync while auto-sync is on.
    // The fold reads the ledger on a worker thread and waits for the lease without holding
    // the window up; with nothing to fold the sync is asked for at once.
    void sceneActivated();
    // The last window went away (hidden or minimised): the widgets reload.
    void sceneWentToBackground();

    // The toast of a card copied back: the image text for an image, else the card's name
    // (at most 16 characters as the user counts them, then "…") in the untitled or
    // titled form.
    static QString copiedMessage(const ClipCard& card);

signals:
    // The launch work has run to its end.
    void launchFinished();
    // The work of an activation (the fold, the sync request) has run.
    void activationFinished();

private:
    QCoro::Task<void> runLaunch(Folders folders);
    void copyLinkedCard(const QUuid& cardID, const Folders& folders);
    void revealCard(const ClipCard& card, const Folders& folders);
    void repairSelection();
    void publishSwitchTargets(const Folders& folders);
    void reloadWidgets();
    // A failed fold is reported, never shown; the next fold takes the same entries.
    QCoro::Task<void> foldUsageLedger();
    static QCoro::Task<void> activate(QPointer<HomeViewModel> self);
    void reportFoldFailure(const Error& error);

    Dependencies m_deps;
    bool m_bootstrapped = false;
};

} // namespace pinora
