#pragma once

#include "CancellationToken.h"
#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace pinora {

// How long a read of another program's clipboard data may take.
struct SelectionReadTiming {
    // How long the owner may stay silent.
    int silenceMs = 3000;
    // How long one read may last from the request to its last byte.
    int readMs = 15000;
};

// Reads the CLIPBOARD selection over a connection of its own to the X server, so that
// it can run off the GUI thread and stop a transfer that grows past its limit, which
// QClipboard cannot (it always reads the whole selection). Blocking; one thread at a time.
//
// An owner cannot hold a read for as long as it likes: each read has one deadline for
// the whole transfer, however often the owner sends a little, and stops at once when
// the caller's token fires.
class X11SelectionReader {
public:
    using Timing = SelectionReadTiming;

    struct Reply {
        QByteArray data;
        // The type the owner labelled its answer with (UTF8_STRING, STRING, image/png…).
        QString type;
    };

    // Opens the connection to $DISPLAY.
    explicit X11SelectionReader(Timing timing = {}, CancellationToken cancel = {});
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool isConnected() const;

    // The owner's TARGETS, by name.
    Result<QStringList> targets();

    // The bytes of one target. An owner announcing, or delivering, more than `limit` bytes
    // is cut off: the rest is never requested. An owner too slow for the timing gives
    // timedOut; a fired token gives cancelled.
    Result<Reply> convert(const QString& target, qint64 limit);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace pinora
