/*
 * Turns a signal between processes into the Qt signal `changed`, emitted on one shared object.
 */
#include "LibraryChanges.h"

#include "CrossProcessSignals.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace pinora {

void LibraryChanges::post()
{
    CrossProcessSignals::post(signalName);
}

void LibraryChanges::observe()
{
    static std::once_flag once;
    // A second registration would emit `changed` twice for one post.
    std::call_once(once, [] {
        LibraryChanges& self = instance();
        CrossProcessSignals::observe(signalName, &self, [&self] { emit self.changed(); });
    });
}

LibraryChanges& LibraryChanges::instance()
{
    // Never destroyed: observers may outlive static destruction order.
    static LibraryChanges* shared = [] {
        auto* created = new LibraryChanges;
        // The first caller may be on a worker thread, whose event loop can end before the program
        // does.
        if (auto* app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *shared;
}

} // namespace pinora
