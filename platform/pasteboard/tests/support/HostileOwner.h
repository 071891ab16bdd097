#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>

namespace pinora {
class Pasteboard;
}

namespace pinora::testing {

// Another program on the clipboard that does not play fair: it can offer many targets,
// announce sizes it does not keep to, send its data a few bytes at a time over INCR, or
// stop half-way. It serves from a thread and connection of its own for as long as the
// object lives.
class HostileOwner {
public:
    struct Target {
        QByteArray name;
        QByteArray bytes;
        // Bytes per INCR chunk; 0 sends everything in one property.
        int chunk = 0;
        // Pause before each chunk.
        int chunkDelayMs = 0;
        // The size an INCR transfer announces; its real size when absent.
        std::optional<quint32> announced = std::nullopt;
        // Sends no more once this many bytes went out, without ending the transfer.
        std::optional<qint64> stopAfter = std::nullopt;
    };

    // Takes the clipboard over and waits until `board` lists its targets.
    HostileOwner(Pasteboard& board, QList<Target> targets);
    ~HostileOwner();
    HostileOwner(const HostileOwner&) = delete;
    HostileOwner& operator=(const HostileOwner&) = delete;

    // Bytes put into readers' properties so far, over every request.
    qint64 bytesSent() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace pinora::testing
