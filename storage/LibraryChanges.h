#pragma once

#include <QObject>
#include <QString>

namespace pinora {

// "The card library has changed": posted by processes that write the shared store behind
// the main program's back (extensions), heard by every process of the user.
//
// The main program calls observe() once while it starts its services; from then on each
// post by any process, this one included, emits `changed` once on the shared instance,
// in this process only. That in-process signal is what the program's own observers follow.
class LibraryChanges final : public QObject {
    Q_OBJECT
public:
    // The name of the signal between processes.
    static inline const QString signalName = QStringLiteral("com.brackwell.Pinora.libraryChanged");
    // The name of the in-process notification, as the logs call it.
    static inline const QString notification = QStringLiteral("Pinora.libraryChanged");

    // Tells every observing process. Callable from any thread; reports nothing.
    static void post();

    // Starts passing posts on as `changed`. Calling it again changes nothing.
    static void observe();

    // The process-wide object that emits `changed`; it lives on the main thread.
    static LibraryChanges& instance();

signals:
    void changed();

private:
    LibraryChanges() = default;
};

} // namespace pinora
