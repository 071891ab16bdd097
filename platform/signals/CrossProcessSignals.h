#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>

class QObject;

// Named signals between the processes of one user: the library-changed signal that
// extensions post for the main program, widget reloads, preference changes. A signal
// carries its name and nothing else.
//
// Every process observing a name hears each post once, the posting process included.
// Without a session bus the signals stay inside this process (logged once).
namespace pinora::CrossProcessSignals {

// Where Pinora's signals travel on the session bus; the signal's name is its argument.
inline const QString busPath = QStringLiteral("/com/brackwell/Pinora/Signals");
inline const QString busInterface = QStringLiteral("com.brackwell.Pinora.Signals");
inline const QString busMember = QStringLiteral("Posted");

// Sends `name` to every observer of every process. Callable from any thread; never fails
// in a way the caller could act on.
void post(const QString& name);

// Runs `callback` on `context`'s thread for each post of `name`, until `context` is
// destroyed or the returned connection is disconnected. Once this returns, posts made
// afterwards by any process are heard.
QMetaObject::Connection observe(const QString& name, const QObject* context,
                                std::function<void()> callback);

// Whether signals reach other processes (a session bus was found).
bool isCrossProcess();

} // namespace pinora::CrossProcessSignals
