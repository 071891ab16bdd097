#include "X11SelectionReader.h"

#include "Pasteboard.h"

#include <QDeadlineTimer>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace pinora {
namespace {

template <typename T> struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

constexpr qint64 targetsLimit = 1 << 20;

} // namespace

struct X11SelectionReader::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t targets = XCB_NONE;
    int timeoutMs = 3000;

    xcb_atom_t intern(const QByteArray& name) const
    {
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

    // The next event the predicate accepts, or nothing when the owner stays silent.
    template <typename Predicate> XcbReply<xcb_generic_event_t> waitFor(Predicate accept) const
    {
        QDeadlineTimer deadline(timeoutMs);
        const int fd = xcb_get_file_descriptor(connection);
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
                XcbReply<xcb_generic_event_t> event(raw);
                if (accept(event.get()))
                    return event;
            }
            if (xcb_connection_has_error(connection))
                return nullptr;
            const qint64 remaining = deadline.remainingTime();
            if (remaining <= 0)
                return nullptr;
            pollfd pfd{fd, POLLIN, 0};
            poll(&pfd, 1, int(remaining));
        }
    }

    XcbReply<xcb_get_property_reply_t> getProperty(bool remove, quint32 longLength) const
    {
        return XcbReply<xcb_get_property_reply_t>(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, remove, window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, longLength),
                                   nullptr));
    }

    Result<Reply> readIncrementally(qint64 announced, qint64 limit) const
    {
        if (announced > limit)
            return tooLarge();
        // Deleting the property asks the owner for the first chunk.
        xcb_delete_property(connection, window, property);
        xcb_flush(connection);
        QByteArray data;
        for (;;) {
            const auto event = waitFor([this](xcb_generic_event_t* e) {
                if ((e->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(e);
                return notify->window == window && notify->atom == property &&
                       notify->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!event)
                return timedOut();
            const auto peek = getProperty(false, 0);
            if (!peek)
                return noData();
            const qint64 size = peek->bytes_after;
            if (size == 0) {
                xcb_delete_property(connection, window, property);
                xcb_flush(connection);
                return Reply{data, atomName(peek->type)};
            }
            // Stop before the chunk that would pass the limit; the owner never gets to
            // send the rest.
            if (data.size() + size > limit)
                return tooLarge();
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
    static Error noData()
    {
        return PasteboardError::make(PasteboardError::noData,
                                     QStringLiteral("the clipboard owner gave no data"));
    }
};

X11SelectionReader::X11SelectionReader(int timeoutMs) : d(std::make_unique<State>())
{
    d->timeoutMs = timeoutMs;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    d->connection = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    d->window = xcb_generate_id(connection);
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
    for (qsizetype offset = 0; offset + 4 <= raw.size(); offset += 4) {
        xcb_atom_t atom;
        std::memcpy(&atom, raw.constData() + offset, sizeof atom);
        cookies.append(xcb_get_atom_name(d->connection, atom));
    }
    QStringList names;
    for (const auto& cookie : cookies) {
        XcbReply<xcb_get_atom_name_reply_t> name(
            xcb_get_atom_name_reply(d->connection, cookie, nullptr));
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
    const xcb_atom_t targetAtom = d->intern(target.toLatin1());
    xcb_delete_property(d->connection, d->window, d->property);
    xcb_convert_selection(d->connection, d->window, d->clipboard, targetAtom, d->property,
                          XCB_CURRENT_TIME);
    xcb_flush(d->connection);

    const auto event = d->waitFor([this](xcb_generic_event_t* e) {
        if ((e->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(e);
        return notify->requestor == d->window && notify->selection == d->clipboard;
    });
    if (!event)
        return State::timedOut();
    if (reinterpret_cast<xcb_selection_notify_event_t*>(event.get())->property == XCB_NONE)
        return State::noData();

    const auto head = d->getProperty(false, 0);
    if (!head)
        return State::noData();
    if (head->type == d->incr) {
        // The announcement is a lower bound of the size the owner is about to send.
        const auto announcement = d->getProperty(false, 1);
        qint64 announced = 0;
        if (announcement && xcb_get_property_value_length(announcement.get()) >= 4) {
            quint32 value;
            std::memcpy(&value, xcb_get_property_value(announcement.get()), sizeof value);
            announced = value;
        }
        return d->readIncrementally(announced, limit);
    }
    const qint64 size = head->bytes_after;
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
