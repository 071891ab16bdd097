/*
 * Plays a clipboard owner on a worker thread with its own X connection, so a reader in the same
 * process deals with it as with a foreign client. The constructor hands over the targets, starts
 * the thread and waits for ownership; the destructor stops and joins it. The worker loop turns X
 * events into replies: small offers go out at once, while chunked ones become transfers that
 * property deletions arm and a later pass sends. Only three atomics cross between the threads
 * while the worker runs.
 */
#include "HostileOwner.h"

#include "XclipOwner.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace pinora::testing {
namespace {

using Clock = std::chrono::steady_clock;

// For replies and events, which xcb allocates with malloc and leaves to the caller to free.
template <typename T> std::unique_ptr<T, decltype(&std::free)> owned(T* p)
{
    return {p, &std::free};
}

// One INCR transfer under way to one reader.
struct Transfer {
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
    // Points into State::targets, which must not change while transfers exist.
    const HostileOwner::Target* target = nullptr;
    qint64 offset = 0;
    // The reader took the last chunk; the next goes out at `due`.
    bool wanted = false;
    Clock::time_point due = {};
};

} // namespace

struct HostileOwner::State {
    QList<Target> targets;
    std::atomic<bool> stop{false};
    std::atomic<bool> owning{false};
    std::atomic<qint64> sent{0};
    std::thread thread;

    xcb_connection_t* c = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t targetsAtom = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    // Runs parallel to `targets`: index i here is the atom of targets[i].
    std::vector<xcb_atom_t> targetAtoms;
    std::vector<Transfer> transfers;

    xcb_atom_t intern(const QByteArray& name) const
    {
        auto reply = owned(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr));
        // A failed request gives XCB_NONE.
        return reply ? reply->atom : XCB_NONE;
    }

    void run()
    {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        // `owning` stays false here, so the constructor's wait runs to its time limit.
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        // Never mapped: it exists to own the selection and receive its requests.
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard = intern("CLIPBOARD");
        targetsAtom = intern("TARGETS");
        incr = intern("INCR");
        for (const Target& target : targets)
            targetAtoms.push_back(intern(target.name));
        xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
        // Taking ownership has no reply of its own, so the server is asked who owns the selection
        // now.
        auto owner =
            owned(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
        owning = owner && owner->owner == window;

        const int fd = xcb_get_file_descriptor(c);
        while (!stop && !xcb_connection_has_error(c)) {
            pollfd pfd{fd, POLLIN, 0};
            // The 5 ms limit lets the loop notice `stop` and chunks that fall due while no event
            // arrives.
            poll(&pfd, 1, 5);
            while (auto event = owned(xcb_poll_for_event(c)))
                handle(event.get());
            sendDueChunks();
            xcb_flush(c);
        }
        xcb_destroy_window(c, window);
        xcb_disconnect(c);
    }

    void handle(xcb_generic_event_t* event)
    {
        // The top bit marks events that came through SendEvent; without the mask those would match
        // no case.
        switch (event->response_type & ~0x80) {
        case XCB_SELECTION_REQUEST:
            answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            // Our own writes raise this event too, as a new value; only a deletion says that the
            // reader has taken the data.
            if (notify->state != XCB_PROPERTY_DELETE)
                break;
            for (Transfer& transfer : transfers) {
                if (transfer.requestor == notify->window && transfer.property == notify->atom) {
                    transfer.wanted = true;
                    transfer.due =
                        Clock::now() + std::chrono::milliseconds(transfer.target->chunkDelayMs);
                }
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            std::erase_if(transfers, [&](const Transfer& transfer) {
                return transfer.requestor == destroyed->window;
            });
            break;
        }
        default:
            break;
        }
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        // Older requestors may name no property; the target atom then serves as its name.
        const xcb_atom_t property =
            request.property == XCB_NONE ? request.target : request.property;
        // Left at XCB_NONE for an unknown target, which tells the requestor that the conversion
        // was refused.
        xcb_atom_t answered = XCB_NONE;
        if (request.target == targetsAtom) {
            std::vector<xcb_atom_t> list{targetsAtom};
            list.insert(list.end(), targetAtoms.begin(), targetAtoms.end());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, list.size(), list.data());
            answered = property;
        } else {
            for (size_t i = 0; i < targetAtoms.size(); ++i) {
                if (targetAtoms[i] != request.target)
                    continue;
                offer(request.requestor, property, request.target, targets.at(qsizetype(i)));
                answered = property;
                // With duplicate names the first target answers.
                break;
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = answered;
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
    }

    void offer(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const Target& target)
    {
        if (target.chunk <= 0) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                                target.bytes.size(), target.bytes.constData());
            sent += target.bytes.size();
            return;
        }
        // Selected before the INCR property is written, so that a quick deletion cannot be missed.
        // The mask belongs to this connection and leaves the reader's own selection of events
        // alone.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
        const quint32 announced = target.announced.value_or(quint32(target.bytes.size()));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, incr, 32, 1, &announced);
        // Starts with `wanted` false: the first chunk waits until the reader deletes the INCR
        // property.
        transfers.push_back(Transfer{
            .requestor = requestor, .property = property, .type = type, .target = &target});
    }

    void sendDueChunks()
    {
        const auto now = Clock::now();
        for (auto it = transfers.begin(); it != transfers.end();) {
            Transfer& transfer = *it;
            const Target& target = *transfer.target;
            // The limit is checked before a chunk, not within it: with chunk 4, stopAfter 10 and
            // enough data, 12 bytes go out. The stalled transfer stays listed until the reader's
            // window is destroyed.
            if (!transfer.wanted || now < transfer.due ||
                (target.stopAfter && transfer.offset >= *target.stopAfter)) {
                ++it;
                continue;
            }
            // Ten bytes with chunk 4 go out as 4, 4, 2 and then 0.
            const qint64 size =
                std::min<qint64>(target.chunk, target.bytes.size() - transfer.offset);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
                                transfer.type, 8, quint32(size),
                                target.bytes.constData() + transfer.offset);
            transfer.offset += size;
            // The next chunk needs a new deletion, or it would replace data not yet read.
            transfer.wanted = false;
            sent += size;
            // The empty chunk ends the transfer.
            it = size == 0 ? transfers.erase(it) : it + 1;
        }
    }
};

HostileOwner::HostileOwner(Pasteboard& board, QList<Target> targets) : d(std::make_unique<State>())
{
    // The change that counts is ours, not an earlier owner's going away.
    settle(board);
    // Read before the thread starts, so the takeover cannot slip in ahead of it.
    const qint64 before = board.changeCount();
    d->targets = std::move(targets);
    d->thread = std::thread([state = d.get()] { state->run(); });
    spinUntil([&] { return d->owning.load(); }, 5000);
    waitForOwner(board, before);
}

HostileOwner::~HostileOwner()
{
    // Joined before `d` is destroyed, since the thread works on State through a plain pointer.
    d->stop = true;
    d->thread.join();
}

qint64 HostileOwner::bytesSent() const
{
    return d->sent;
}

} // namespace pinora::testing
