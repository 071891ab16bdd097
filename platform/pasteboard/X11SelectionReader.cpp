/*
 * Asks the program that owns the CLIPBOARD selection for one target at a time and returns the
 * bytes or a PasteboardError. convert() sends the request, waits for SelectionNotify and measures
 * the answer in the window's property before fetching it; an INCR answer goes on to
 * readIncrementally(). targets() is a convert() of TARGETS whose atoms are then turned into names.
 * Waits on the owner go through State::waitFor(), which applies both time limits and the
 * cancellation check. Successive reads share the connection, window and property, so calls must
 * not overlap.
 */
#include "X11SelectionReader.h"

#include "Pasteboard.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pinora {
namespace {

// xcb allocates replies and events with malloc, so they have to be released with free rather than
// delete.
template <typename T> struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

// Bounds the raw TARGETS answer, not the names: 1,048,576 bytes hold 262,144 atoms of 4 bytes.
constexpr qint64 targetsLimit = 1 << 20;

// Wakes a reader blocked on the owner when its caller gives up. Shared with the
// cancellation handler, which may run on another thread after the reader is gone.
class Wakeup {
public:
    // If eventfd fails, m_fd is -1; ring() then does nothing and waitFor() polls the X connection
    // alone.
    Wakeup() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Wakeup()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    int fd() const { return m_fd; }
    void ring() const
    {
        if (m_fd < 0)
            return;
        // An eventfd takes a full 8-byte integer. The counter is never read back, so once rung the
        // descriptor stays readable and later polls return at once.
        const quint64 one = 1;
        // A failed write only costs time: the reader checks the token before each wait.
        [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
    }

private:
    int m_fd;
};

} // namespace

// What a reader keeps between calls. If connecting failed, connection is null and the window and
// atoms stay XCB_NONE, so connection must be checked before anything else is used.
struct X11SelectionReader::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t targets = XCB_NONE;
    Timing timing;
    CancellationToken cancel;
    std::shared_ptr<Wakeup> wakeup = std::make_shared<Wakeup>();
    CancellationToken::Registration cancelRegistration;

    xcb_atom_t intern(const QByteArray& name) const
    {
        // The 0 argument has the server create an atom that does not exist yet, so XCB_NONE means
        // that the request itself failed.
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    QString atomName(xcb_atom_t atom) const
    {
        XcbReply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
        if (!reply)
            return {};
        return QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                   xcb_get_atom_name_name_length(reply.get()));
    }

    // The next event the predicate accepts; otherwise why the wait ended: the owner went
    // silent, the read's deadline passed, or the caller gave up.
    template <typename Predicate>
    Result<XcbReply<xcb_generic_event_t>> waitFor(const QDeadlineTimer& readDeadline,
                                                  Predicate accept) const
    {
        // The silence limit starts afresh with each call, while the caller carries readDeadline
        // through the whole transfer. With the default 3000 and 15000 ms, chunks arriving every 2
        // s satisfy the first limit each time, yet the read still ends at 15 s.
        const QDeadlineTimer silence(timing.silenceMs);
        const int fd = xcb_get_file_descriptor(connection);
        for (;;) {
            if (cancel.isCancelled())
                return cancelled();
            // Empty xcb's own queue before polling: an event it has already taken off the socket
            // no longer makes the descriptor readable. Events the predicate turns down are freed
            // here and cannot be seen by a later wait.
            while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
                XcbReply<xcb_generic_event_t> event(raw);
                if (accept(event.get()))
                    return event;
            }
            if (xcb_connection_has_error(connection))
                return timedOut();
            const qint64 remaining =
                std::min(silence.remainingTime(), readDeadline.remainingTime());
            if (remaining <= 0)
                return timedOut();
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeup->fd(), POLLIN, 0}};
            // The result is not needed, because the next pass checks the token, the events and
            // both limits again.
            poll(fds, wakeup->fd() >= 0 ? 2 : 1, int(remaining));
        }
    }

    // longLength counts 4-byte units from the start of the property. A length of 0 fetches no data
    // but still reports the type, and the whole size in bytes_after. With remove set, the server
    // deletes the property only when no bytes are left unread.
    XcbReply<xcb_get_property_reply_t> getProperty(bool remove, quint32 longLength) const
    {
        return XcbReply<xcb_get_property_reply_t>(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, remove, window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, longLength),
                                   nullptr));
    }

    // Each round waits for a new property value, measures it, then fetches and deletes it, and
    // that deletion is the owner's signal to send the next chunk.
    Result<Reply> readIncrementally(qint64 announced, qint64 limit,
                                    const QDeadlineTimer& deadline) const
    {
        if (announced > limit)
            return tooLarge();
        // Deleting the property asks the owner for the first chunk.
        xcb_delete_property(connection, window, property);
        xcb_flush(connection);
        QByteArray data;
        for (;;) {
            const auto event = waitFor(deadline, [this](xcb_generic_event_t* e) {
                if ((e->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
                    return false;
                // Our own deletions raise PropertyNotify too, with the deleted state, so only new
                // values count as chunks. The notice for the INCR announcement came before
                // SelectionNotify and was dropped by the wait in convert().
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(e);
                return notify->window == window && notify->atom == property &&
                       notify->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!event)
                return event.error();
            const auto peek = getProperty(false, 0);
            if (!peek)
                return noData();
            const qint64 size = peek->bytes_after;
            // An empty chunk marks the end of the transfer. The data's type is taken from it,
            // since the property first carried INCR as its type.
            if (size == 0) {
                xcb_delete_property(connection, window, property);
                xcb_flush(connection);
                return Reply{data, atomName(peek->type)};
            }
            // Stop before the chunk that would pass the limit; the owner never gets to
            // send the rest.
            if (data.size() + size > limit)
                return tooLarge();
            // Rounded up so that nothing stays unread: 10 bytes need 3 units, where 2 would leave
            // 2 bytes behind, the property undeleted and the owner waiting.
            const auto chunk = getProperty(true, quint32((size + 3) / 4));
            if (!chunk)
                return noData();
            data.append(static_cast<const char*>(xcb_get_property_value(chunk.get())),
                        xcb_get_property_value_length(chunk.get()));
            xcb_flush(connection);
        }
    }

    static Error tooLarge()
    {
        return PasteboardError::make(
            PasteboardError::tooLarge,
            QStringLiteral("clipboard data is larger than the read limit"));
    }
    static Error timedOut()
    {
        return PasteboardError::make(PasteboardError::timedOut,
                                     QStringLiteral("the clipboard owner did not answer in time"));
    }
    static Error cancelled()
    {
        return PasteboardError::make(PasteboardError::cancelled,
                                     QStringLiteral("the clipboard read was cancelled"));
    }
    static Error noData()
    {
        return PasteboardError::make(PasteboardError::noData,
                                     QStringLiteral("the clipboard owner gave no data"));
    }
};

X11SelectionReader::X11SelectionReader(Timing timing, CancellationToken cancel)
    : d(std::make_unique<State>())
{
    d->timing = timing;
    d->cancel = cancel;
    d->cancelRegistration = cancel.onCancel([wakeup = d->wakeup] { wakeup->ring(); });
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even on failure, and it still has to be released.
        // d->connection stays null, which convert() reports as unavailable.
        xcb_disconnect(connection);
        return;
    }
    d->connection = connection;
    // The display string may select a screen other than the first: with :0.1 screenNumber is 1 and
    // the loop steps once.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    d->window = xcb_generate_id(connection);
    // Without this mask the window gets no PropertyNotify, and incremental transfers would wait
    // until the silence limit.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, d->window, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    d->clipboard = d->intern("CLIPBOARD");
    d->property = d->intern("PINORA_SELECTION");
    d->incr = d->intern("INCR");
    d->targets = d->intern("TARGETS");
}

X11SelectionReader::~X11SelectionReader()
{
    if (d->connection) {
        // Destroying the window also tells an owner in the middle of a transfer to stop.
        xcb_destroy_window(d->connection, d->window);
        xcb_disconnect(d->connection);
    }
}

// Tells whether the constructor connected; the pointer is not cleared if the connection is lost
// later.
bool X11SelectionReader::isConnected() const
{
    return d->connection != nullptr;
}

Result<QStringList> X11SelectionReader::targets()
{
    auto reply = convert(QStringLiteral("TARGETS"), targetsLimit);
    if (!reply)
        return reply.error();
    const QByteArray& raw = reply->data;
    QList<xcb_get_atom_name_cookie_t> cookies;
    // All name requests are sent before the first reply is awaited, so a long list does not cost a
    // round trip per atom. One to three stray bytes at the end are ignored.
    for (qsizetype offset = 0; offset + 4 <= raw.size(); offset += 4) {
        xcb_atom_t atom;
        std::memcpy(&atom, raw.constData() + offset, sizeof atom);
        cookies.append(xcb_get_atom_name(d->connection, atom));
    }
    QStringList names;
    for (const auto& cookie : cookies) {
        XcbReply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(d->connection, cookie, nullptr));
        // An atom the server cannot name is left out, so the list may be shorter than the owner's
        // answer.
        if (name)
            names.append(QString::fromLatin1(xcb_get_atom_name_name(name.get()),
                                             xcb_get_atom_name_name_length(name.get())));
    }
    return names;
}

Result<X11SelectionReader::Reply> X11SelectionReader::convert(const QString& target, qint64 limit)
{
    if (!d->connection)
        return PasteboardError::make(PasteboardError::unavailable,
                                     QStringLiteral("no connection to the X server"));
    if (d->cancel.isCancelled())
        return State::cancelled();
    const QDeadlineTimer deadline(d->timing.readMs);
    const xcb_atom_t targetAtom = d->intern(target.toLatin1());
    // A read that was cut short can leave its value in the property, so it is cleared before the
    // new request.
    xcb_delete_property(d->connection, d->window, d->property);
    xcb_convert_selection(d->connection, d->window, d->clipboard, targetAtom, d->property,
                          XCB_CURRENT_TIME);
    xcb_flush(d->connection);

    const auto event = d->waitFor(deadline, [this](xcb_generic_event_t* e) {
        // The top bit marks events sent by another client, as SelectionNotify is: 159 becomes 31,
        // the plain event code.
        if ((e->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(e);
        return notify->requestor == d->window && notify->selection == d->clipboard;
    });
    if (!event)
        return event.error();
    // The owner refuses a target this way, and the server answers the same when the selection has
    // no owner.
    if (reinterpret_cast<xcb_selection_notify_event_t*>(event->get())->property == XCB_NONE)
        return State::noData();

    const auto head = d->getProperty(false, 0);
    if (!head)
        return State::noData();
    // Read without deleting, since deletion would start the transfer before the announced size is
    // checked. If the announcement is shorter than 4 bytes, announced stays 0 and the running
    // total alone enforces the limit.
    if (head->type == d->incr) {
        // The announcement is a lower bound of the size the owner is about to send.
        const auto announcement = d->getProperty(false, 1);
        qint64 announced = 0;
        if (announcement && xcb_get_property_value_length(announcement.get()) >= 4) {
            quint32 value;
            std::memcpy(&value, xcb_get_property_value(announcement.get()), sizeof value);
            announced = value;
        }
        return d->readIncrementally(announced, limit, deadline);
    }
    const qint64 size = head->bytes_after;
    // The limit is inclusive, and the size is known here before any of the data has been fetched.
    if (size > limit) {
        xcb_delete_property(d->connection, d->window, d->property);
        xcb_flush(d->connection);
        return State::tooLarge();
    }
    const auto whole = d->getProperty(true, quint32((size + 3) / 4));
    if (!whole)
        return State::noData();
    return Reply{QByteArray(static_cast<const char*>(xcb_get_property_value(whole.get())),
                            xcb_get_property_value_length(whole.get())),
                 d->atomName(head->type)};
}

} // namespace pinora
