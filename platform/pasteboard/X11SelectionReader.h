#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace pinora {

// Reads the CLIPBOARD selection over a connection of its own to the X server, so that
// it can run off the GUI thread and stop a transfer that grows past its limit, which
// QClipboard cannot (it always reads the whole selection). Blocking; one thread at a time.
class X11SelectionReader {
public:
    struct Reply {
        QByteArray data;
        // The type the owner labelled its answer with (UTF8_STRING, STRING, image/png…).
        QString type;
    };

    // Opens the connection to $DISPLAY; `timeoutMs` bounds each wait for the owner.
    explicit X11SelectionReader(int timeoutMs = 3000);
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    bool isConnected() const;

    // The owner's TARGETS, by name.
    Result<QStringList> targets();

    // The bytes of one target. An owner announcing, or delivering, more than `limit` bytes
    // is cut off: the rest is never requested.
    Result<Reply> convert(const QString& target, qint64 limit);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace pinora
