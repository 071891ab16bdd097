#include "X11Keyboard.h"

#include "HotKeyRepeatFilter.h"
#include "Log.h"
#include "X11Display.h"
#include "XkbKeymap.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace pinora {
namespace {

template <typename T> struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

// The real modifier bits of the keys a shortcut modifier stands for.
struct ModifierMasks {
    uint16_t alt = XCB_MOD_MASK_1;
    uint16_t super = XCB_MOD_MASK_4;
    uint16_t numLock = XCB_MOD_MASK_2;
};

} // namespace

struct X11Keyboard::State {
    X11Keyboard* owner = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    std::unique_ptr<XkbKeymap> keymap;
    std::unique_ptr<QSocketNotifier> notifier;
    quint64 announcedRevision = 0;

    // The registered hot key, as grabbed.
    std::optional<HotKey> hotKey;
    xcb_keycode_t grabbedKey = 0;
    uint16_t grabbedMask = 0;
    QList<uint16_t> grabbedVariants;
    HotKeyRepeatFilter repeats;

    ~State()
    {
        if (!connection)
            return;
        notifier.reset();
        keymap.reset();
        xcb_disconnect(connection);
    }

    bool connect()
    {
        const auto display = openX11Display();
        if (!display)
            return false;
        connection = display->connection;
        root = display->root;
        keymap = std::make_unique<XkbKeymap>(connection);
        if (keymap->isReady()) {
            // A held hot key must open the panel once, not toggle it at the repeat rate.
            const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
            std::free(xcb_xkb_per_client_flags_reply(
                connection,
                xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
                nullptr));
            announcedRevision = keymap->revision();
        }
        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                     QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, owner,
                         [this] { readEvents(); });
        return true;
    }

    void readEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if (!keymap->handleEvent(event))
                handleOther(event);
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            qCWarning(log::menubar) << "lost the X connection of the hot key";
            notifier->setEnabled(false);
        }
        announceLayout();
    }

    // A reply waited for reads whatever else the server sent meanwhile off the socket into
    // the connection's queue, where the socket notifier never hears of it: a hot key pressed
    // during a grab's round trip would wait there until the next event came. Whatever a
    // round trip queued is read on the next turn of the event loop.
    void readQueuedSoon()
    {
        QMetaObject::invokeMethod(owner, [this] { readEvents(); }, Qt::QueuedConnection);
    }

    // Brings the keymap up to the moment, handling whatever else arrived meanwhile.
    void catchUp()
    {
        keymap->catchUp([this](xcb_generic_event_t* event) { handleOther(event); });
        announceLayout();
    }

    void announceLayout()
    {
        if (keymap->revision() == announcedRevision)
            return;
        announcedRevision = keymap->revision();
        QMetaObject::invokeMethod(owner, &KeyboardPlatform::layoutChanged, Qt::QueuedConnection);
    }

    void handleOther(const xcb_generic_event_t* event)
    {
        const uint8_t type = event->response_type & ~0x80;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return;
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (!hotKey || key->detail != grabbedKey)
            return;
        if (type == XCB_KEY_RELEASE) {
            repeats.release(key->time);
            return;
        }
        if (!repeats.press(key->time))
            return;
        // Queued: the press may be read in the middle of a question about the layout.
        QMetaObject::invokeMethod(owner, &KeyboardPlatform::hotKeyPressed, Qt::QueuedConnection);
    }

    // The real modifier holding any key that types `keysym`, or `fallback`.
    uint16_t maskOf(const xcb_get_modifier_mapping_reply_t* mapping, quint32 keysym,
                    uint16_t fallback) const
    {
        if (!mapping)
            return fallback;
        const QList<quint32> keys = keymap->keyCodesForKeysym(keysym);
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                if (code != 0 && keys.contains(code))
                    return uint16_t(1u << modifier);
            }
        }
        return fallback;
    }

    ModifierMasks modifierMasks() const
    {
        XcbReply<xcb_get_modifier_mapping_reply_t> mapping(xcb_get_modifier_mapping_reply(
            connection, xcb_get_modifier_mapping(connection), nullptr));
        ModifierMasks masks;
        masks.alt = maskOf(mapping.get(), XKB_KEY_Alt_L, masks.alt);
        masks.super = maskOf(mapping.get(), XKB_KEY_Super_L, masks.super);
        masks.numLock = maskOf(mapping.get(), XKB_KEY_Num_Lock, masks.numLock);
        return masks;
    }

    // The code of the X error the grab was refused with; 0 when it was granted.
    int grab(xcb_keycode_t key, uint16_t mask)
    {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(
            connection, xcb_grab_key_checked(connection, 1, root, mask, key, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC)));
        return error ? int(error->error_code) : 0;
    }

    void ungrab(xcb_keycode_t key, const QList<uint16_t>& variants)
    {
        for (const uint16_t mask : variants)
            xcb_ungrab_key(connection, key, root, mask);
        // Released by the time we return, so another program may take it at once.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
};

X11Keyboard::X11Keyboard(QObject* parent) : KeyboardPlatform(parent), d(std::make_unique<State>())
{
    d->owner = this;
    if (!d->connect())
        qCInfo(log::menubar) << "no X server: no global hot key and no keyboard layouts";
}

X11Keyboard::~X11Keyboard() = default;

bool X11Keyboard::isConnected() const
{
    return d->connection != nullptr;
}

QList<KeyTranslator> X11Keyboard::translators(bool asciiCapableFirst)
{
    if (!d->connection)
        return {};
    d->catchUp();
    return d->keymap->translators(asciiCapableFirst);
}

std::optional<quint32> X11Keyboard::keyCodeForKeysym(quint32 keysym)
{
    if (!d->connection)
        return std::nullopt;
    d->catchUp();
    return d->keymap->keyCodeForKeysym(keysym);
}

bool X11Keyboard::registerHotKey(const HotKey& hotKey)
{
    if (!d->connection || hotKey.keyCode > 255 || hotKey.keyCode < 8) {
        setLastRefusalError(std::nullopt);
        return false;
    }
    if (d->hotKey && *d->hotKey == hotKey)
        return true;
    d->catchUp();
    const ModifierMasks masks = d->modifierMasks();
    uint16_t mask = 0;
    if (hotKey.modifiers.testFlag(Qt::ControlModifier))
        mask |= XCB_MOD_MASK_CONTROL;
    if (hotKey.modifiers.testFlag(Qt::ShiftModifier))
        mask |= XCB_MOD_MASK_SHIFT;
    if (hotKey.modifiers.testFlag(Qt::AltModifier))
        mask |= masks.alt;
    if (hotKey.modifiers.testFlag(Qt::MetaModifier))
        mask |= masks.super;
    const auto key = xcb_keycode_t(hotKey.keyCode);
    // The grab matches modifiers exactly, so Caps Lock and Num Lock need their own.
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, masks.numLock,
                              uint16_t(XCB_MOD_MASK_LOCK | masks.numLock)};
    QList<uint16_t> grabbed;
    for (const uint16_t lock : locks) {
        const uint16_t variant = mask | lock;
        if (grabbed.contains(variant))
            continue;
        if (const int error = d->grab(key, variant)) {
            // All or nothing: the earlier hot key stays.
            d->ungrab(key, grabbed);
            setLastRefusalError(error);
            d->readQueuedSoon();
            return false;
        }
        grabbed.append(variant);
    }
    if (d->hotKey) {
        QList<uint16_t> stale = d->grabbedVariants;
        if (d->grabbedKey == key)
            stale.removeIf([&](uint16_t variant) { return grabbed.contains(variant); });
        d->ungrab(d->grabbedKey, stale);
    }
    d->hotKey = hotKey;
    d->grabbedKey = key;
    d->grabbedMask = mask;
    d->grabbedVariants = grabbed;
    d->repeats.reset();
    d->readQueuedSoon();
    return true;
}

void X11Keyboard::unregisterHotKey()
{
    if (!d->hotKey)
        return;
    d->ungrab(d->grabbedKey, d->grabbedVariants);
    d->hotKey.reset();
    d->grabbedVariants.clear();
    d->repeats.reset();
    d->readQueuedSoon();
}

} // namespace pinora
