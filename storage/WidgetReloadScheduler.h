#pragma once

#include "PersistentIdentifier.h"
#include "SavedChanges.h"

#include <QHash>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace pinora {

class ModelContext;
class StoredCard;
class StoredFolder;

// Reloads the widget once the library has settled: fed every did-save of the program's
// contexts, it works out whether the save touched anything the widget shows and reloads
// `delay` after the last save that did (a trailing-edge debounce, so a steady stream of
// saves postpones the reload until it stops).
//
// Whether a save matters is judged by a signature of the shown properties of each saved
// card and folder, remembered per record for the life of the scheduler. Signatures are
// compared only within one run and never stored.
//
// Main thread only; the reload runs there too.
class WidgetReloadScheduler {
public:
    // A one-shot delay that a newer start replaces. The program's runs on the monotonic
    // clock of the event loop; tests put in one they advance by hand.
    class Delay {
    public:
        virtual ~Delay() = default;
        // Calls `fire` once `delay` has passed, unless cancelled or started again first.
        virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
        virtual void cancel() = 0;
    };

    // A precise single-shot QTimer.
    static std::unique_ptr<Delay> timerDelay();

    WidgetReloadScheduler(std::chrono::milliseconds delay, std::function<void()> reload,
                          std::unique_ptr<Delay> timer = timerDelay());

    // One did-save. Without a context, or when the save names no record, the save counts
    // as relevant.
    void didSave(ModelContext* context, const SavedChanges& changes);

    // Restarts the debounce.
    void schedule();

    // Hashes of what the widget shows of a card and of a folder.
    static size_t signature(const StoredCard& card);
    static size_t signature(const StoredFolder& folder);

    const std::chrono::milliseconds delay;

private:
    bool changed(const SavedChanges& changes, ModelContext& context);

    const std::function<void()> m_reload;
    std::unique_ptr<Delay> m_timer;
    QHash<PersistentIdentifier, size_t> m_signatures;
};

} // namespace pinora
