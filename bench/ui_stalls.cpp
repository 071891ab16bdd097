// The GUI thread's longest gap while the window does what a user asks of a large library
// (100,000 cards, one of them 20 MB of text and one 13.9 MB of rich text): a 5 ms timer on
// the GUI thread notes every gap between its ticks. Counters: max_stall_ms, the longest
// gap, and stalls_over_16ms, the gaps that cost a frame. The sign-out and pull rows work on
// libraries of their own (20,000 cards of which 5,000 images; an account of 10,000 cards),
// and so does the push of 1,000 changed cards, each with a card list following the store as
// the window's grid does.
#include "BenchLibrary.h"
#include "CardServices.h"
#include "ClipLocalStore.h"
#include "SignOutCoordinator.h"
#include "StallMeter.h"
#include "StoreLaunch.h"

#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "CardCopyOut.h"
#include "CardGrid.h"
#include "CardCellModel.h"
#include "CardListModel.h"
#include "CardScope.h"
#include "GridReorder.h"
#include "CardSelection.h"
#include "CardEditor.h"
#include "CardEditorSheet.h"
#include "CardsEnvironment.h"
#include "ManageFolders.h"
#include "ClipCard.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "DailyHintModel.h"
#include "Folder.h"
#include "FolderSelectionModel.h"
#include "GuiThreadGuard.h"
#include "HomeViewModel.h"
#include "AutoPaste.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryPasteboard.h"
#include "MenuBarController.h"
#include "MenuBarCopyGate.h"
#include "MenuBarDropHold.h"
#include "MenuBarPanel.h"
#include "MenuBarPanelActions.h"
#include "PasteFlow.h"
#include "SelectionActions.h"
#include "SortKeys.h"
#include "StoreLease.h"
#include "SyncBenchAccount.h"
#include "SyncPreferences.h"
#include "SyncProgress.h"
#include "SyncPuller.h"
#include "SyncPusher.h"
#include "ToastCenter.h"
#include "UniformType.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <QtQml/qqmlextensionplugin.h>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_ClipUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AppUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_MenuBarPlugin)

using namespace pinora;
using namespace pinora::bench;

namespace {

constexpr int cardCount = 100'000;

struct Library {
    QTemporaryDir dir;
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    QUuid largeText;
    QUuid largeRichText;
    std::shared_ptr<Folder> everything;
    std::shared_ptr<Folder> elsewhere;
    // Short cards that the rows which change a card take one by one, so that no row finds
    // a card another row already deleted, moved or converted.
    QList<QUuid> spareNotes;
    QList<QUuid> spareRichTexts;

    Library()
    {
        auto made = ClipStore::makeContainer(configurationIn(dir.path()));
        if (!made)
            fail("open", made.error());
        container = *made;
        context = std::make_unique<ModelContext>(container);
        auto folder = Folder::make(QStringLiteral("Everything"), 0);
        context->insert(folder);
        auto second = Folder::make(QStringLiteral("Elsewhere"), 1);
        context->insert(second);
        const ClipType types[] = {ClipType::text, ClipType::text, ClipType::richText};
        for (int i = 0; i < cardCount; ++i) {
            auto card = ClipCard::make(QString(), QStringLiteral("A note %1 to keep.").arg(i),
                                       types[i % 3], folder);
            card->setFolderID(folder->id());
            card->setSortKey(SortKeys::pad(SortKeys::base + qint64(i + 10) * SortKeys::step));
            context->insert(card);
            if (i < 600)
                (types[i % 3] == ClipType::richText ? spareRichTexts : spareNotes).append(card->id());
            saveInBatches(*context, i, cardCount);
        }
        // The two large cards lead the folder, so the window shows them first.
        largeText = add(QString(20 * 1024 * 1024, QLatin1Char('x')), ClipType::text, folder,
                        SortKeys::base);
        QString html = QStringLiteral("<p>");
        while (html.size() < 13'900'000)
            html += QStringLiteral("Some <b>rich</b> text, ");
        html += QStringLiteral("</p>");
        largeRichText = add(html, ClipType::richText, folder, SortKeys::base + SortKeys::step);
        // The objects leave memory, as cards do that nobody looks at.
        const QUuid everythingID = folder->id();
        context = std::make_unique<ModelContext>(container);
        for (const auto& live : Folder::live(*context))
            (live->id() == everythingID ? everything : elsewhere) = live;
    }

    QUuid add(const QString& body, ClipType type, const std::shared_ptr<Folder>& folder,
              qint64 sortKey)
    {
        auto card = ClipCard::make(QString(), body, type, folder);
        card->setFolderID(folder->id());
        card->setSortKey(SortKeys::pad(sortKey));
        context->insert(card);
        if (auto saved = context->save(); !saved)
            fail("save", saved.error());
        return card->id();
    }
};

Library& library()
{
    static Library built;
    return built;
}

// The main window's grid of the library's large folder.
struct Window : CardServices {
    CardGrid grid;

    Window() : CardServices(*library().context, library().dir.path())
    {
        grid.setEnvironment(environment.get());
        grid.setScope(CardScope::folder(library().everything->id()));
        // The folder's first page is read on the pool.
        while (grid.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The view draws the first rows, the two large cards among them.
        QAbstractItemModel* cards = grid.cards();
        for (int row = 0; row < std::min(cards->rowCount(), 20); ++row)
            cards->data(cards->index(row, 0), CardListModel::IdRole);
    }
};

// ---- the window's actions, with the store free and with its write lease held -----------

// Another process holding the store's write lease for two seconds, through the store's own
// lease: this program started again with --hold-write-lease. Nothing when `hold` is false.
class LeaseHolder {
public:
    static constexpr int heldMs = 2000;

    explicit LeaseHolder(bool hold)
    {
        if (!hold)
            return;
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--hold-write-lease"), library().dir.path(),
                         QString::number(heldMs)});
        QByteArray said;
        while (!said.contains("held")) {
            if (!m_process.waitForReadyRead(10'000)) {
                m_failed = true;
                return;
            }
            said += m_process.readAllStandardOutput();
        }
    }
    ~LeaseHolder() { m_process.waitForFinished(10'000); }
    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;

    bool failed() const { return m_failed; }

private:
    QProcess m_process;
    bool m_failed = false;
};

int holdWriteLease(const char* dir, int ms)
{
    auto lease = StoreLease::acquire(configurationIn(QString::fromLocal8Bit(dir)),
                                     StoreLease::writePurpose);
    if (!lease || !*lease)
        return 2;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
}

// What the store holds of a card now, read without its body.
struct StoredFacts {
    bool found = false;
    std::optional<QDateTime> lastUsedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QUuid> folderID;
    ClipType type = ClipType::text;
};

StoredFacts stored(ModelContext& store, const QUuid& id)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id == id;
    descriptor.fetchOnly(CardKey::id, CardKey::lastUsedAt, CardKey::deletedAt, CardKey::folderID,
                         CardKey::typeRawValue);
    auto found = store.fetch(descriptor);
    if (!found || found->isEmpty())
        return {};
    const auto& card = found->first();
    return {true, card->lastUsedAt(), card->deletedAt(), card->folderID(), card->type()};
}

qint64 liveCardsIn(ModelContext& store, const QUuid& folderID)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::folderID == folderID && CardKey::deletedAt.isNull();
    auto counted = store.fetchCount(descriptor);
    return counted ? *counted : -1;
}

bool usedSince(ModelContext& store, const QUuid& id, const QDateTime& since)
{
    const auto used = stored(store, id).lastUsedAt;
    return used && *used >= since;
}

// A reader of the library for the checks made outside the measured time.
ModelContext& reader()
{
    auto context = ClipStore::threadReadingContext(configurationIn(library().dir.path()));
    if (!context)
        fail("reader", context.error());
    return **context;
}

bool problemShown(const ToastCenter& toast)
{
    return toast.isShown() && toast.tone() == ToastCenter::Tone::Problem;
}

std::string toastText(const ToastCenter& toast)
{
    return toast.isShown() ? toast.messageText().toStdString() : std::string("no toast");
}

// One action of a row: what the user does; when it has come to an end, by what the store
// holds or by what the window shows; and what is wrong with its outcome then (empty when
// nothing).
struct Action {
    std::function<void()> act;
    // Asked on a thread of its own with a reader of the store, so that watching for the
    // end costs the GUI thread nothing.
    std::function<bool(ModelContext& store)> storeShows = [](ModelContext&) { return false; };
    std::function<bool()> windowShows = [] { return false; };
    std::function<std::string(ModelContext& store)> wrong = [](ModelContext&) {
        return std::string();
    };
};

// Asks `storeShows` every few milliseconds on a thread of its own until it holds.
class StoreWatch {
public:
    explicit StoreWatch(std::function<bool(ModelContext&)> storeShows)
        : m_thread([this, storeShows = std::move(storeShows)] {
              auto store = ClipStore::makeReadingContext(configurationIn(library().dir.path()));
              while (store && !m_stop) {
                  if (storeShows(**store)) {
                      m_seen = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~StoreWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    bool seen() const { return m_seen; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_seen{false};
    std::thread m_thread;
};

// Card bodies over a megabyte read on the GUI thread, as the test programs' guard sees them.
std::atomic<int> largeBodyReads{0};

// Runs one action per iteration, made by `make`, with the write lease free (held:0) or
// held by another process for two seconds (held:1), and fails the row on a wrong outcome.
void runRow(benchmark::State& state, const std::function<Action()>& make)
{
    const bool held = state.range(0) != 0;
    StallMeter meter;
    const int readsBefore = largeBodyReads;
    for (auto _ : state) {
        state.PauseTiming();
        Action action = make();
        LeaseHolder holder(held);
        if (holder.failed()) {
            state.SkipWithError("the other process could not take the write lease");
            break;
        }
        state.ResumeTiming();
        bool settled = false;
        {
            StoreWatch watch(action.storeShows);
            settled = meter.measure(action.act,
                                    [&] { return watch.seen() || action.windowShows(); });
        }
        state.PauseTiming();
        const std::string wrong =
            settled ? action.wrong(reader()) : std::string("never came to an end");
        state.ResumeTiming();
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            break;
        }
    }
    meter.report(state);
    state.counters["large_body_reads"] = largeBodyReads - readsBefore;
}

void stallRow(benchmark::internal::Benchmark* row)
{
    row->ArgName("held")->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
}

QUuid takeNote()
{
    return library().spareNotes.takeFirst();
}

// A copy of `id` the user asked for: it ends when the store records the use, and is
// wrong when nothing reached the clipboard.
Action copyOf(const MemoryPasteboard& board, const QUuid& id, std::function<void()> act)
{
    const QDateTime since = QDateTime::currentDateTimeUtc();
    const qint64 before = board.changeCount();
    Action action{std::move(act)};
    action.storeShows = [id, since](ModelContext& store) { return usedSince(store, id, since); };
    action.wrong = [&board, before](ModelContext&) -> std::string {
        return board.changeCount() == before ? "nothing was copied" : "";
    };
    return action;
}

// A change the grid makes: it ends when the store shows it done, or a problem is shown,
// which is wrong.
Action changeOf(Window& window, std::function<void()> act,
                std::function<bool(ModelContext& store)> done)
{
    window.toast.hide();
    Action action{std::move(act)};
    action.storeShows = done;
    action.windowShows = [&window] { return problemShown(window.toast); };
    action.wrong = [&window, done](ModelContext& store) -> std::string {
        return done(store) ? "" : toastText(window.toast);
    };
    return action;
}

// What a card's stored facts show once the grid changed it.
std::function<bool(ModelContext&)> cardShows(const QUuid& id,
                                             std::function<bool(const StoredFacts&)> done)
{
    return [id, done](ModelContext& store) { return done(stored(store, id)); };
}

void BM_ClickCardToCopy(benchmark::State& state)
{
    Window window;
    runRow(state, [&] {
        const QUuid id = takeNote();
        return copyOf(window.board, id, [&window, id] { window.grid.tap(id, 0); });
    });
}
BENCHMARK(BM_ClickCardToCopy)->Apply(stallRow);

void BM_ClickLargeCardToCopy(benchmark::State& state)
{
    Window window;
    const QUuid id = library().largeText;
    runRow(state, [&] { return copyOf(window.board, id, [&window, id] { window.grid.tap(id, 0); }); });
}
BENCHMARK(BM_ClickLargeCardToCopy)->Apply(stallRow);

void BM_CopyLargeRichTextAsPlainText(benchmark::State& state)
{
    Window window;
    const QUuid id = library().largeRichText;
    runRow(state, [&] {
        return copyOf(window.board, id, [&window, id] {
            window.grid.perform(id, QStringLiteral("copyAsPlainText"));
        });
    });
}
BENCHMARK(BM_CopyLargeRichTextAsPlainText)->Apply(stallRow);

// What the menu bar panel works with, its folder the library's large one.
struct PanelServices : CardServices {
    MemoryDefaultsSuite group;
    MemoryDefaultsSuite standard;
    MemoryAutoPaste desktop;
    AutoPaste autoPaste{desktop, standard};

    PanelServices() : CardServices(*library().context, library().dir.path())
    {
        group.setString(MenuBarPanel::selectionKey,
                        library().everything->id().toString(QUuid::WithoutBraces));
    }

    MenuBarPanel::Services panelServices()
    {
        return {library().context.get(), &assets, &board, nullptr, &autoPaste, nullptr,
                &group, &standard, [](int) {}};
    }
};

// The menu bar panel showing the library's large folder, as the tray opens it.
struct Panel : PanelServices {
    MenuBarCopyGate gate{[this] { return board.changeCount(); }};
    MenuBarDropHold hold;
    MenuBarPanelActions mailbox;
    std::unique_ptr<MenuBarPanel> panel;

    Panel()
    {
        gate.beginSession();
        panel = std::make_unique<MenuBarPanel>(panelServices(), gate, hold, mailbox,
                                               MenuBarPanel::Callbacks{});
        panel->appeared();
    }
};

// The panel's click on the card `id`, until the clipboard holds it.
auto panelClickCopies(Panel& panel, QUuid id)
{
    return copyOf(panel.board, id,
                  [&panel, id] { panel.panel->copyCard(id.toString(QUuid::WithoutBraces)); });
}

void BM_PanelClickCardToCopy(benchmark::State& state)
{
    Panel panel;
    runRow(state, [&] { return panelClickCopies(panel, takeNote()); });
}
BENCHMARK(BM_PanelClickCardToCopy)->Apply(stallRow);

void BM_PanelClickLargeCardToCopy(benchmark::State& state)
{
    Panel panel;
    runRow(state, [&] { return panelClickCopies(panel, library().largeText); });
}
BENCHMARK(BM_PanelClickLargeCardToCopy)->Apply(stallRow);

// The tray panel made at start-up over the library's large folder: from the install until
// the panel's window is made and it holds the folder's first cards.
void BM_MenuBarInstall(benchmark::State& state)
{
    library();
    StallMeter meter;
    double longestMs = 0;
    for (auto _ : state) {
        PanelServices services;
        MenuBarController::Services parts;
        parts.panel = services.panelServices();
        MenuBarController controller(std::move(parts));
        QElapsedTimer clock;
        clock.start();
        const bool made = meter.measure([&controller] { controller.install(); },
                                        [&controller] {
                                            return controller.panelWindow() &&
                                                   controller.panel()->cards()->rowCount() > 0;
                                        });
        if (!made) {
            state.SkipWithError("the panel was not made within a minute");
            return;
        }
        longestMs = std::max(longestMs, double(clock.nsecsElapsed()) / 1e6);
    }
    meter.report(state);
    // From the install to the panel made and holding its cards: how long a hot key pressed
    // at once waits for the panel.
    state.counters["ready_ms"] = longestMs;
}
BENCHMARK(BM_MenuBarInstall)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyFourPickedCards(benchmark::State& state)
{
    Window window;
    bool written = false;
    SelectionActions actions(SelectionActions::Services{
        *library().context, window.assets, window.toast, window.selection,
        [&window] { return window.board.changeCount(); },
        [&window, &written](const QList<PasteboardWriter::Item>& items) {
            written = ClipboardService::writeItems(items, window.board);
            return written;
        }});
    runRow(state, [&] {
        QList<QUuid> picks;
        for (int i = 0; i < 4; ++i)
            picks.append(takeNote());
        written = false;
        window.selection.cancel();
        for (const QUuid& id : picks)
            window.selection.toggle(id);
        const QDateTime since = QDateTime::currentDateTimeUtc();
        Action action{[&actions] { actions.copy(); }};
        action.storeShows = [picks, since](ModelContext& store) {
            return std::all_of(picks.begin(), picks.end(),
                               [&](const QUuid& id) { return usedSince(store, id, since); });
        };
        action.wrong = [&written](ModelContext&) -> std::string {
            return written ? "" : "nothing was copied";
        };
        return action;
    });
}
BENCHMARK(BM_CopyFourPickedCards)->Apply(stallRow);

void BM_CopyCardToFolder(benchmark::State& state)
{
    Window window;
    const QUuid target = library().elsewhere->id();
    runRow(state, [&] {
        const QUuid id = takeNote();
        const qint64 before = liveCardsIn(reader(), target);
        return changeOf(
            window, [&window, id, target] { window.grid.copyTo(id, target); },
            [target, before](ModelContext& store) {
                return liveCardsIn(store, target) == before + 1;
            });
    });
}
BENCHMARK(BM_CopyCardToFolder)->Apply(stallRow);

void BM_ConvertToPlainText(benchmark::State& state)
{
    Window window;
    runRow(state, [&] {
        const QUuid id = library().spareRichTexts.takeFirst();
        return changeOf(window, [&window, id] { window.grid.convertToPlainText(id); },
                        cardShows(id, [](const StoredFacts& card) {
                            return card.type == ClipType::text;
                        }));
    });
}
BENCHMARK(BM_ConvertToPlainText)->Apply(stallRow);

// A spare note deleted from the grid, over once the store holds it deleted.
Action deletesNote(Window& window)
{
    const QUuid id = takeNote();
    return changeOf(window, [&window, id] { window.grid.deleteCard(id); },
                    cardShows(id, [](const StoredFacts& card) {
                        return card.deletedAt.has_value();
                    }));
}

void BM_DeleteCard(benchmark::State& state)
{
    Window window;
    runRow(state, [&] { return deletesNote(window); });
}
BENCHMARK(BM_DeleteCard)->Apply(stallRow);

void BM_MoveCard(benchmark::State& state)
{
    Window window;
    const QUuid target = library().elsewhere->id();
    runRow(state, [&] {
        const QUuid id = takeNote();
        return changeOf(window, [&window, id, target] { window.grid.moveTo(id, target); },
                        cardShows(id, [target](const StoredFacts& card) {
                            return card.folderID == target;
                        }));
    });
}
BENCHMARK(BM_MoveCard)->Apply(stallRow);

// The same with the folder manager open, which counts every folder's cards again after each
// save.
void BM_DeleteCardWithFolderManagerOpen(benchmark::State& state)
{
    Window window;
    ManageFolders manager(library().container);
    while (manager.isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    runRow(state, [&] { return deletesNote(window); });
}
BENCHMARK(BM_DeleteCardWithFolderManagerOpen)->Apply(stallRow);

void BM_OpenMenuOfLargeCard(benchmark::State& state)
{
    Window window;
    const QUuid id = library().largeText;
    runRow(state, [&] {
        auto entries = std::make_shared<QVariantList>();
        auto targets = std::make_shared<QVariantList>();
        Action action{[&window, id, entries, targets] {
            *entries = window.grid.menuEntries(id);
            *targets = window.grid.folderTargets(id);
        }};
        action.windowShows = [] { return true; };
        action.wrong = [entries, targets](ModelContext&) -> std::string {
            return entries->isEmpty() || targets->isEmpty() ? "no menu" : "";
        };
        return action;
    });
}
BENCHMARK(BM_OpenMenuOfLargeCard)->Apply(stallRow);

// Another folder chosen in the window, and back: it ends when the grid shows its cards.
void BM_SwitchFolder(benchmark::State& state)
{
    Window window;
    const QUuid folders[] = {library().elsewhere->id(), library().everything->id()};
    int next = 0;
    runRow(state, [&] {
        const CardScope scope = CardScope::folder(folders[next++ % 2]);
        Action action{[&window, scope] { window.grid.setScope(scope); }};
        action.windowShows = [&window, scope] {
            return window.grid.scope() == scope && !window.grid.isLoading();
        };
        return action;
    });
}
BENCHMARK(BM_SwitchFolder)->Apply(stallRow);

// The grid scrolled to the end of the cards it has read: the view shows the last rows and
// asks for more; it ends when the next rows are in.
void BM_ScrollGridPastRowsRead(benchmark::State& state)
{
    Window window;
    runRow(state, [&] {
        QAbstractItemModel* cards = window.grid.cards();
        const int before = cards->rowCount();
        Action action{[cards, before] {
            for (int row = std::max(0, before - 20); row < before; ++row)
                cards->data(cards->index(row, 0), CardCellModel::HeadingRole);
            if (cards->canFetchMore({}))
                cards->fetchMore({});
        }};
        action.windowShows = [cards, before] { return cards->rowCount() > before; };
        return action;
    });
}
BENCHMARK(BM_ScrollGridPastRowsRead)->Apply(stallRow);

void BM_TipOfTheDayRefresh(benchmark::State& state)
{
    Library& lib = library();
    MemoryDefaultsSuite shared;
    DailyHintModel model(PastePermissionTip(),
                         DailyHintModel::Sources{&shared, [] { return false; }, {}});
    runRow(state, [&] {
        Action action{[&] { model.refreshSignals(Folder::live(*lib.context), *lib.context); }};
        action.windowShows = [] { return true; };
        return action;
    });
}
BENCHMARK(BM_TipOfTheDayRefresh)->Apply(stallRow);

// The editor's Save: it ends when the sheet closes or shows that the save failed.
Action editorSave(std::shared_ptr<CardEditor> editor, const QString& text,
                  std::function<std::string(ModelContext& store)> wrongOnceSaved)
{
    editor->prepare();
    // A stored card's body is read on the pool: Save is the user's once it is in.
    while (!editor->isNew() && !editor->edited())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    auto closed = std::make_shared<bool>(false);
    QObject::connect(editor.get(), &CardEditor::closeRequested, [closed] { *closed = true; });
    Action action{[editor, text] {
        editor->setContent(text);
        editor->save();
    }};
    action.windowShows = [editor, closed] { return *closed || editor->saveFailed(); };
    action.wrong = [closed, wrongOnceSaved](ModelContext& store) -> std::string {
        return *closed ? wrongOnceSaved(store) : "the save failed";
    };
    return action;
}

void BM_EditorSave(benchmark::State& state)
{
    Library& lib = library();
    runRow(state, [&] {
        const QUuid id = takeNote();
        auto card = ClipQueries::card(*lib.context, id);
        auto editor = std::make_shared<CardEditor>(*lib.context, lib.everything,
                                                   card ? *card : nullptr);
        return editorSave(editor, QStringLiteral("Edited %1").arg(id.toString()),
                          [](ModelContext&) { return std::string(); });
    });
}
BENCHMARK(BM_EditorSave)->Apply(stallRow);

void BM_EditorNewCard(benchmark::State& state)
{
    Library& lib = library();
    runRow(state, [&] {
        auto editor = std::make_shared<CardEditor>(*lib.context, lib.everything, nullptr);
        const QUuid folderID = lib.everything->id();
        const qint64 before = liveCardsIn(reader(), folderID);
        return editorSave(editor, QStringLiteral("A new note"),
                          [folderID, before](ModelContext& store) -> std::string {
                              return liveCardsIn(store, folderID) == before + 1 ? ""
                                                                                : "no new card";
                          });
    });
}
BENCHMARK(BM_EditorNewCard)->Apply(stallRow);

// Runs `task` and keeps what it gives, for a meter that waits until it is there.
template <typename T> QCoro::Task<void> keepResult(QCoro::Task<T> task, std::optional<T>& out)
{
    T value = co_await std::move(task);
    out.emplace(std::move(value));
}

// A store of its own in `dir` with a main context, as the program opens it.
struct OwnStore {
    ModelConfiguration configuration;
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    ImageStore images;

    explicit OwnStore(const QString& dir)
        : configuration(configurationIn(dir)), images(dir + QStringLiteral("/blobs"))
    {
        auto made = ClipStore::makeContainer(configuration);
        if (!made)
            fail("open", made.error());
        container = *made;
        context = std::make_unique<ModelContext>(container);
    }
};

// 20,000 cards in one folder, every fourth an image with its two files; returns the folder.
QUuid fillForSignOut(OwnStore& store)
{
    constexpr int cards = 20'000;
    const QByteArray original(48 * 1024, 'o');
    const QByteArray thumbnail(6 * 1024, 't');
    auto folder = Folder::make(QStringLiteral("Everything"), 0);
    store.context->insert(folder);
    for (int i = 0; i < cards; ++i) {
        const bool image = i % 4 == 0;
        auto card = ClipCard::make(QString(), image ? QString() : QStringLiteral("Note %1").arg(i),
                                   image ? ClipType::image : ClipType::text, folder);
        card->setFolderID(folder->id());
        card->setSortKey(SortKeys::pad(SortKeys::base + qint64(i + 10) * SortKeys::step));
        store.context->insert(card);
        if (image) {
            store.images.store(original, card->id(), BlobKind::original);
            store.images.store(thumbnail, card->id(), BlobKind::thumbnail);
        }
        saveInBatches(*store.context, i, cards);
    }
    const QUuid id = folder->id();
    store.context = std::make_unique<ModelContext>(store.container);
    return id;
}

void BM_SignOutReset(benchmark::State& state)
{
    StallMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        OwnStore store(dir.path());
        const QUuid folder = fillForSignOut(store);
        CardListModel list(*store.context);
        list.setScope(CardScope::folder(folder));
        ClipLocalStore local(*store.context, store.images);
        MemoryDefaultsSuite progress;
        SignOutCoordinator coordinator(local, progress, {});
        (void)SyncPreferences::setPendingSignOut(QStringLiteral("bench"));
        state.ResumeTiming();
        std::optional<SignOutCoordinator::ResetResult> result;
        meter.measure([&] { keepResult(coordinator.resetAfterSignOut(), result); },
                      [&] { return result.has_value(); });
        state.PauseTiming();
        if (result != SignOutCoordinator::ResetResult::cleared ||
            *store.context->fetchCount(FetchDescriptor<ClipCard>()) != 0 ||
            !store.images.storedFiles().isEmpty())
            state.SkipWithError("the reset left data behind");
        state.ResumeTiming();
    }
    meter.report(state);
}
BENCHMARK(BM_SignOutReset)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PullCards(benchmark::State& state)
{
    constexpr int cards = 10'000;
    testing::FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    seedAccount(backend, cards);
    const auto transport = transportTo(backend);
    StallMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        OwnStore store(dir.path());
        CardListModel list(*store.context);
        list.setScope(CardScope::smart(SmartFolder::recents));
        ClipLocalStore local(*store.context, store.images);
        MemoryDefaultsSuite progress;
        SyncPuller puller(local, transport, progress);
        state.ResumeTiming();
        std::optional<BackendResult<void>> pulled;
        meter.measure([&] { keepResult(puller.pull(), pulled); },
                      [&] { return pulled.has_value(); });
        state.PauseTiming();
        if (!*pulled || *store.context->fetchCount(FetchDescriptor<ClipCard>()) != cards)
            state.SkipWithError("the pull failed");
        state.ResumeTiming();
    }
    meter.report(state);
}
BENCHMARK(BM_PullCards)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Another process holding the store file itself locked (SQLite's exclusive lock) for
// `ms`: this program started again with --lock-store.
int lockStore(const char* path, int ms)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        return 2;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// An activation while the store is unavailable, which opens it again: held:0, a store file
// that is no store (the open fails); held:1, a store that another process keeps locked for
// two seconds (the open waits, then succeeds).
void BM_ActivateWhileStoreUnavailable(benchmark::State& state)
{
    const bool held = state.range(0) != 0;
    StallMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const ModelConfiguration configuration = configurationIn(dir.path());
        QProcess locker;
        if (held) {
            if (!ClipStore::makeContainer(configuration)) {
                state.SkipWithError("the store could not be made");
                break;
            }
            locker.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--lock-store"), configuration.url,
                          QString::number(LeaseHolder::heldMs)});
            QByteArray said;
            while (!said.contains("held") && locker.waitForReadyRead(10'000))
                said += locker.readAllStandardOutput();
            if (!said.contains("held")) {
                state.SkipWithError("the other process could not lock the store");
                break;
            }
        } else {
            QFile file(configuration.url);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(QByteArray(8192, 'z')) != 8192) {
                state.SkipWithError("the broken store could not be written");
                break;
            }
        }
        StoreLaunch launch(
            configuration, ImageStore(dir.path() + QStringLiteral("/blobs")),
            [](std::shared_ptr<ModelContainer>) { return std::make_unique<QObject>(); },
            [](const Error&, const char*) {});
        state.ResumeTiming();
        meter.measure(
            [&] {
                auto opening = launch.openInBackground(StoreLaunch::Reason::automatic);
                QCoro::connect(std::move(opening), &launch, [] {});
            },
            [&] { return !launch.isOpening(); });
        state.PauseTiming();
        if (launch.isOpen() != held)
            state.SkipWithError(held ? "the store did not open once the lock was gone"
                                     : "a broken store opened");
        locker.waitForFinished(10'000);
        state.ResumeTiming();
    }
    meter.report(state);
}
BENCHMARK(BM_ActivateWhileStoreUnavailable)->Apply(stallRow);

void BM_PushCards(benchmark::State& state)
{
    constexpr int cards = 1'000;
    testing::FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    const auto transport = transportTo(backend);
    StallMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        OwnStore store(dir.path());
        auto folder = Folder::make(QStringLiteral("Work"), 0);
        store.context->insert(folder);
        for (int i = 0; i < cards; ++i) {
            auto card = ClipCard::make(QStringLiteral("Card %1").arg(i),
                                       QStringLiteral("changed text %1").arg(i), ClipType::text,
                                       folder);
            card->setNeedsSync(true);
            store.context->insert(card);
        }
        if (!store.context->save())
            qFatal("seed did not save");
        const QUuid folderID = folder->id();
        folder.reset();
        store.context = std::make_unique<ModelContext>(store.container);
        CardListModel list(*store.context);
        list.setScope(CardScope::folder(folderID));
        ClipLocalStore local(*store.context, store.images);
        MemoryDefaultsSuite progress;
        SyncProgress::setLastSuccessfulSyncDate(progress, QDateTime::currentDateTimeUtc());
        SyncPuller puller(local, transport, progress);
        SyncPusher pusher(local, transport, puller, {}, progress, syncDeviceID);
        state.ResumeTiming();
        std::optional<SyncStepResult> pushed;
        meter.measure([&] { keepResult(pusher.push(), pushed); },
                      [&] { return pushed.has_value(); });
        state.PauseTiming();
        FetchDescriptor<ClipCard> dirty;
        dirty.predicate = CardKey::needsSync == true;
        if (pushed->code || *store.context->fetchCount(dirty) != 0)
            state.SkipWithError("the push left cards behind");
        state.ResumeTiming();
    }
    meter.report(state);
}
BENCHMARK(BM_PushCards)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A folder of 10,000 cards deleted from the folder manager: it ends when the manager's write
// is over, and is wrong unless the store then holds the folder and its cards deleted.
void BM_DeleteFolderOfTenThousandCards(benchmark::State& state)
{
    constexpr int folderCards = 10'000;
    ManageFolders manager(library().container);
    runRow(state, [&] {
        // Each deletion takes a folder of its own, made where the measured time is paused.
        ModelContext maker(library().container);
        auto folder = Folder::make(QStringLiteral("Doomed"), 100);
        maker.insert(folder);
        for (int i = 0; i < folderCards; ++i) {
            auto card = ClipCard::make(QString(), QStringLiteral("In a doomed folder %1").arg(i),
                                       ClipType::text, folder);
            card->setFolderID(folder->id());
            maker.insert(card);
            saveInBatches(maker, i, folderCards);
        }
        const QUuid id = folder->id();
        manager.reload();
        while (manager.isReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        int row = -1;
        for (int i = 0; i < manager.rowCount(); ++i) {
            if (manager.data(manager.index(i), ManageFolders::FolderIDRole).toUuid() == id)
                row = i;
        }
        manager.dismissSaveFailure();
        const auto done = [id](ModelContext& store) {
            return !ClipQueries::liveFolder(store, id) && liveCardsIn(store, id) == 0;
        };
        Action action{[&manager, row] {
            manager.askDeletion(row);
            manager.confirmDeletion();
        }};
        // Over once the manager's write is, both of the deletion's saves with it.
        action.windowShows = [&manager] { return !manager.isSaving(); };
        action.wrong = [&manager, done](ModelContext& store) -> std::string {
            if (manager.saveFailed())
                return "the folder manager could not save";
            return done(store) ? "" : "the folder is still there";
        };
        return action;
    });
}
BENCHMARK(BM_DeleteFolderOfTenThousandCards)->Apply(stallRow);

// Picked cards moved to another folder from the selection bar, as many as a pick can hold
// (CardSelection::limit). The picks are the last cards of the large folder still there,
// which no other row takes.
void BM_MovePickedCards(benchmark::State& state)
{
    Window window;
    SelectionActions actions(SelectionActions::Services{
        *library().context, window.assets, window.toast, window.selection,
        [&window] { return window.board.changeCount(); },
        [](const QList<PasteboardWriter::Item>&) { return false; }});
    const QUuid target = library().elsewhere->id();
    runRow(state, [&] {
        FetchDescriptor<ClipCard> last;
        last.predicate =
            CardKey::folderID == library().everything->id() && CardKey::deletedAt.isNull();
        last.sortBy = {CardKey::sortKey.descending()};
        last.limit = CardSelection::limit;
        last.fetchOnly(CardKey::id);
        const auto found = reader().fetch(last);
        if (!found || found->size() != CardSelection::limit)
            qFatal("the large folder ran out of cards to pick");
        QList<QUuid> picks;
        for (const auto& card : *found)
            picks.append(card->id());
        window.selection.cancel();
        for (const QUuid& id : std::as_const(picks))
            window.selection.toggle(id);
        const QString targetText = target.toString(QUuid::WithoutBraces);
        return changeOf(
            window, [&actions, targetText] { actions.moveToFolder(targetText); },
            [picks, target](ModelContext& store) {
                FetchDescriptor<ClipCard> moved;
                moved.predicate = CardKey::id.in(picks) && CardKey::folderID == target;
                const auto counted = store.fetchCount(moved);
                return counted && *counted == picks.size();
            });
    });
}
BENCHMARK(BM_MovePickedCards)->Apply(stallRow);

// A card of the 100,000-card folder dragged three places down and dropped there (its keys
// leave room, so only the dragged card gets a new key): it ends when the store holds the
// card's new key. `pick` chooses the dragged card among those shown.
void dragReorderRow(benchmark::State& state, const std::function<QUuid(const QList<QUuid>&)>& pick)
{
    Window window;
    GridReorder reorder;
    reorder.setGrid(&window.grid);
    runRow(state, [&] {
        CardReorderController* controller = reorder.controller();
        const QList<QUuid> shown = window.grid.shownIDs();
        const QUuid id = pick(shown);
        const qsizetype at = shown.indexOf(id);
        if (at < 0)
            qFatal("the card to drag is not shown");
        const QUuid over = shown.at(at + 3 < shown.size() ? at + 3 : at - 3);
        FetchDescriptor<ClipCard> byID;
        byID.predicate = CardKey::id == id;
        byID.fetchOnly(CardKey::id, CardKey::sortKey);
        const auto keyOf = [byID](ModelContext& store) {
            auto found = store.fetch(byID);
            return found && !found->isEmpty() ? found->first()->sortKey() : QString();
        };
        const QString before = keyOf(reader());
        Action action = changeOf(
            window,
            [controller, id, over] {
                auto mime = controller->beginDrag(id);
                controller->enteredCard(over);
                controller->dropOnCard();
                controller->endDrag();
            },
            [keyOf, before](ModelContext& store) { return keyOf(store) != before; });
        // A reader that read the card before the drop keeps its old key: the drop also ends
        // when the grid has its stored order, and only a problem shown then is wrong.
        action.windowShows = [&window, controller] {
            return !controller->isStoring() || problemShown(window.toast);
        };
        action.wrong = [&window](ModelContext&) -> std::string {
            return problemShown(window.toast) ? toastText(window.toast) : "";
        };
        return action;
    });
}

void BM_DragReorderCard(benchmark::State& state)
{
    dragReorderRow(state, [](const QList<QUuid>& shown) { return shown.at(4); });
}
BENCHMARK(BM_DragReorderCard)->Apply(stallRow);

// The same with the 20 MB card, whose body the drag offers to other programs.
void BM_DragLargeCard(benchmark::State& state)
{
    dragReorderRow(state, [](const QList<QUuid>&) { return library().largeText; });
}
BENCHMARK(BM_DragLargeCard)->Apply(stallRow);

// ---- the 20 MB card edited, shared and copied through a link ------------------------------

// UTF-8 bytes of the large card's body as the store holds it, asked of the store without
// reading the body.
qint64 storedBodyBytes(const QUuid& id)
{
    sqlite3* db = nullptr;
    const QByteArray path = configurationIn(library().dir.path()).url.toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    qint64 bytes = -1;
    const char* sql = "SELECT length(CAST(content AS BLOB)) FROM ClipCard JOIN ClipCardBody "
                      "USING (pk) WHERE id = ?1";
    const QByteArray key = id.toString(QUuid::WithoutBraces).toUpper().toUtf8();
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(statement, 1, key.constData(), int(key.size()), SQLITE_STATIC) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        bytes = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return bytes;
}

// Edit on the 20 MB card, as the home screen opens it: the card without its body, the sheet
// at once, the body read on the pool; once it is in, the user renames the card and saves.
// Free, the sheet closes with the title stored and the body as it was. Held, the save waits
// up to the edit's patience of a second: the sheet closes with the title stored when the
// store came free in time, else it says the save failed and the store keeps the card.
void BM_EditLargeCard(benchmark::State& state)
{
    Library& lib = library();
    const bool held = state.range(0) != 0;
    const QUuid id = lib.largeText;
    const qint64 bodyBytes = storedBodyBytes(id);
    CardServices services(*lib.context, lib.dir.path());
    std::unique_ptr<CardEditorSheet> sheet;
    // Every edit of every run gives a title of its own.
    static int edits = 0;
    runRow(state, [&] {
        sheet.reset();
        const QString title = QStringLiteral("Edited %1").arg(++edits);
        auto closed = std::make_shared<bool>(false);
        Action action{[&, title, closed] {
            FetchDescriptor<ClipCard> byID;
            byID.predicate = CardKey::id == id && CardKey::deletedAt.isNull();
            byID.propertiesToFetch = ClipQueries::propertiesWithoutBody();
            auto found = lib.context->fetch(byID);
            if (!found || found->isEmpty())
                return;
            sheet = std::make_unique<CardEditorSheet>(*lib.context, services.assets,
                                                      lib.everything, found->first());
            CardEditorSheet* opened = sheet.get();
            QObject::connect(opened, &CardEditorSheet::closeRequested, [closed] { *closed = true; });
            QObject::connect(opened, &CardEditorSheet::snapshotChanged, [opened, title] {
                opened->editor()->setTitle(title);
                opened->save();
            });
            opened->prepare();
        }};
        action.windowShows = [&sheet, closed] {
            return *closed || (sheet && sheet->editor()->saveFailed());
        };
        action.wrong = [held, id, title, bodyBytes, closed](ModelContext& store) -> std::string {
            const StoredFacts facts = stored(store, id);
            if (!facts.found)
                return "the card is gone";
            if (storedBodyBytes(id) != bodyBytes)
                return "the body changed";
            FetchDescriptor<ClipCard> byID;
            byID.predicate = CardKey::id == id;
            byID.fetchOnly(CardKey::id, CardKey::title);
            auto found = store.fetch(byID);
            const bool renamed = found && !found->isEmpty() && found->first()->title() == title;
            // Held, the save may find the store free again after its wait, or give up.
            if (*closed != renamed)
                return *closed ? "closed without saving the title" : "saved but still open";
            return *closed || held ? "" : "the title was not saved";
        };
        return action;
    });
}
BENCHMARK(BM_EditLargeCard)->Apply(stallRow);

// Share of the 20 MB card from its menu, its file exported: it ends when the file is ready
// to be exported, which is wrong when it does not hold the whole body.
void BM_ShareLargeCard(benchmark::State& state)
{
    Window window;
    const QUuid id = library().largeText;
    const qint64 bodyBytes = storedBodyBytes(id);
    runRow(state, [&] {
        window.toast.hide();
        auto file = std::make_shared<QString>();
        auto connection = std::make_shared<QMetaObject::Connection>();
        Action action{[&window, id, file, connection] {
            *connection = QObject::connect(&window.grid, &CardGrid::exportReady,
                                           [file](const QString& path) { *file = path; });
            window.grid.share(id, QStringLiteral("export"));
        }};
        action.windowShows = [&window, file] {
            return !file->isEmpty() || problemShown(window.toast);
        };
        action.wrong = [&window, file, bodyBytes, connection](ModelContext&) -> std::string {
            QObject::disconnect(*connection);
            if (file->isEmpty())
                return toastText(window.toast);
            return QFileInfo(*file).size() == bodyBytes ? "" : "the file does not hold the body";
        };
        return action;
    });
}
BENCHMARK(BM_ShareLargeCard)->Apply(stallRow);

// A pinora://copy?id= link to the 20 MB card, as the widget's click brings it: it ends when
// the store records the use, and is wrong when nothing reached the clipboard.
void BM_DeepLinkCopyLargeCard(benchmark::State& state)
{
    Library& lib = library();
    Window window;
    const QUuid id = lib.largeText;
    std::optional<QUuid> link;
    auto selection = FolderSelectionModel::initMainWindow();
    HomeViewModel::Dependencies deps{*lib.context, window.assets, window.toast, window.feedback,
                                     *selection};
    deps.takeDeepLink = [&link] { return std::exchange(link, std::nullopt); };
    deps.reloadWidgets = [] {};
    HomeViewModel model(deps);
    runRow(state, [&] {
        return copyOf(window.board, id, [&] {
            link = id;
            model.consumeDeepLink(Folder::live(*lib.context));
        });
    });
}
BENCHMARK(BM_DeepLinkCopyLargeCard)->Apply(stallRow);

// ---- a paste ------------------------------------------------------------------------------

// Where the row's pastes go: the folder with the 20 MB card.
QCoro::Task<Result<std::shared_ptr<Folder>>> largeFolder()
{
    // A copy: the task moves what it is given to return.
    std::shared_ptr<Folder> folder = library().everything;
    co_return folder;
}

// The step of one paste, waited for by the row.
QCoro::Task<void> pasteInto(PasteFlow* flow, std::optional<PasteFlow::Step>* step)
{
    auto pasting = flow->paste();
    *step = co_await pasting;
}

// A short text pasted into the window's folder, the one with the 20 MB card, as the main
// window's paste command runs it: the flow reads the pasteboard, looks for the text among
// the folder's cards and saves the new card. It ends when the flow has its step, and is
// wrong unless one card was saved.
void BM_PasteIntoLargeFolder(benchmark::State& state)
{
    Window window;
    PasteFlow flow(
        *library().context, window.assets,
        [&window](CancellationToken cancel) {
            return ClipboardCapture::readPasteboard(window.board, cancel);
        },
        [] { return ClipboardCapture::DuplicateScope::folder(library().everything->id()); },
        [] { return largeFolder(); }, [] {});
    std::optional<PasteFlow::Step> step;
    runRow(state, [&] {
        // A text no card holds yet, so that each paste saves a card.
        PasteboardItem item;
        item.setData(TypeId::utf8PlainText,
                     QStringLiteral("A pasted note %1").arg(QUuid::createUuid().toString()).toUtf8());
        window.board.setExternalItems({item});
        step.reset();
        Action action{[&flow, &step] { pasteInto(&flow, &step); }};
        action.windowShows = [&step] { return step.has_value(); };
        action.wrong = [&step](ModelContext&) -> std::string {
            if (step->kind != PasteFlow::Step::Kind::committed || step->result.added != 1)
                return "the paste saved no card";
            return "";
        };
        return action;
    });
}
BENCHMARK(BM_PasteIntoLargeFolder)->Apply(stallRow);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--hold-write-lease") == 0)
        return holdWriteLease(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--lock-store") == 0)
        return lockStore(argv[2], std::atoi(argv[3]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The sign-out writes its markers and clears share copies where the user's would be.
    QTemporaryDir home;
    for (const char* place :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
        const QString path = home.path() + QLatin1Char('/') + QLatin1String(place);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(place, path.toUtf8());
    }
    // The tray icon of the menu bar's row is a widget-side object.
    QApplication app(argc, argv);
    GuiThreadGuard::setHandler([](const QString&, const QString&) { ++largeBodyReads; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
