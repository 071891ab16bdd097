/*
 * Keeps a local copy of the X server's keymap and layout state and answers key questions from it.
 * The first isReady call sets up the XKB extension, subscribes to changes and loads the copy.
 * After that handleEvent keeps it current, reloading for a new keymap and updating the state for a
 * layout switch, and raises the revision by which callers notice a change. catchUp drains the
 * events sent so far, so a question asked right after it sees the present layout. The connection
 * is borrowed and is not closed here.
 */
#include "XkbKeymap.h"

#include <xcb/xcb.h>
// The header names a field `explicit`, which is a C++ keyword, so the word is renamed for this one
// include.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace pinora {
namespace {

struct XkbDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
using KeymapPtr = std::shared_ptr<xkb_keymap>;
using StatePtr = std::unique_ptr<xkb_state, XkbDeleter>;

// A shared_ptr takes its deleter at construction, unlike the unique_ptr types, and this one takes
// over the reference xkbcommon returned.
KeymapPtr sharedKeymap(xkb_keymap* keymap)
{
    return KeymapPtr(keymap, XkbDeleter());
}

// The fixed translation of one layout: one state for each modifier state asked about.
struct LayoutTranslation {
    // Keeps the keymap of these states alive after a reload has replaced the current one.
    KeymapPtr keymap;
    StatePtr none, command, shift;

    xkb_state* state(KeyState which) const
    {
        switch (which) {
        case KeyState::command:
            return command.get();
        case KeyState::shift:
            return shift.get();
        case KeyState::none:
            break;
        }
        return none.get();
    }
};

// Builds a state with `modifier` held and `layout` in force. A null modifier, or a name the keymap
// does not have, leaves the mask at 0 and so translates as if nothing were held. A modifier with
// index 2 gives the mask 1 << 2 = 4.
StatePtr stateFor(xkb_keymap* keymap, xkb_layout_index_t layout, const char* modifier)
{
    StatePtr state(xkb_state_new(keymap));
    if (!state)
        return state;
    xkb_mod_mask_t mask = 0;
    if (modifier) {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, modifier);
        if (index != XKB_MOD_INVALID)
            mask = xkb_mod_mask_t(1) << index;
    }
    // The layout goes in as the locked one with the depressed and latched ones at 0, so the
    // effective layout is `layout` itself.
    xkb_state_update_mask(state.get(), mask, 0, 0, 0, 0, layout);
    return state;
}

} // namespace

struct XkbKeymap::State {
    xcb_connection_t* connection = nullptr;
    // Set on the first attempt whatever its outcome: a set-up that failed is not tried again, and
    // later calls just return `ready`.
    bool triedSetUp = false;
    bool ready = false;
    // The single event code under which XKB events arrive; their kind is in xkbType.
    uint8_t eventBase = 0;
    int32_t device = -1;
    std::unique_ptr<xkb_context, XkbDeleter> context;
    KeymapPtr keymap;
    StatePtr state;
    // Grows by one with each successful reload and each change of the active layout; 0 until the
    // first load.
    quint64 revision = 0;

    bool setUp()
    {
        if (triedSetUp)
            return ready;
        triedSetUp = true;
        if (!xkb_x11_setup_xkb_extension(
                connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr))
            return false;
        device = xkb_x11_get_core_keyboard_device_id(connection);
        context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        if (device < 0 || !context)
            return false;
        // Selected before the keymap is read, so a change that falls between the two still arrives
        // as an event.
        selectEvents();
        ready = reload();
        return ready;
    }

    void selectEvents() const
    {
        constexpr uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                    XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        constexpr uint16_t mapParts =
            XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
            XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
            XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        // Layout changes only: an owner that reads the connection rarely (auto-paste) must
        // not collect an event for every modifier the user presses meanwhile.
        constexpr uint16_t stateParts = XCB_XKB_STATE_PART_GROUP_BASE |
                                        XCB_XKB_STATE_PART_GROUP_LATCH |
                                        XCB_XKB_STATE_PART_GROUP_LOCK;
        // The affect fields say which bits to change and the details fields give their new values,
        // so the same mask in both switches exactly those on. Map events are chosen by the two
        // mapParts arguments instead.
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = stateParts;
        details.stateDetails = stateParts;
        xcb_xkb_select_events_aux(connection, uint16_t(device), events, 0, 0, mapParts, mapParts,
                                  &details);
    }

    // Reads the keymap and the state anew from the server.
    bool reload()
    {
        // Both objects are built before a member is touched. If either fails, the old keymap and
        // state stay together as a matching pair and the revision does not move.
        KeymapPtr fresh = sharedKeymap(xkb_x11_keymap_new_from_device(
            context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!fresh)
            return false;
        StatePtr freshState(xkb_x11_state_new_from_device(fresh.get(), connection, device));
        if (!freshState)
            return false;
        keymap = std::move(fresh);
        state = std::move(freshState);
        ++revision;
        return true;
    }

    xkb_layout_index_t activeLayout() const
    {
        return xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    }

    // Layouts in the order they are searched: the active one, then the others.
    QList<xkb_layout_index_t> layoutOrder() const
    {
        const xkb_layout_index_t count = xkb_keymap_num_layouts(keymap.get());
        const xkb_layout_index_t active = activeLayout();
        QList<xkb_layout_index_t> order;
        // An active index beyond the keymap's layouts is left out, so the list holds valid indexes
        // only and is empty when the keymap has no layout.
        if (active < count)
            order.append(active);
        for (xkb_layout_index_t layout = 0; layout < count; ++layout) {
            if (layout != active)
                order.append(layout);
        }
        return order;
    }

    // The keys of `layout` that type `keysym` on `level`, or on any level without one.
    QList<quint32> keysOf(xkb_layout_index_t layout, std::optional<xkb_level_index_t> level,
                          xkb_keysym_t keysym) const
    {
        QList<quint32> keys;
        xkb_keymap* map = keymap.get();
        // Scanning from the lowest code up makes the result ascending, which keyCodeForKeysym
        // relies on when it takes the first entry.
        for (xkb_keycode_t key = xkb_keymap_min_keycode(map); key <= xkb_keymap_max_keycode(map);
             ++key) {
            // xkbcommon wraps a layout that is out of range for a key back into range, so without
            // this check a key with a single layout would also be found under layout 1.
            if (layout >= xkb_keymap_num_layouts_for_key(map, key))
                continue;
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(map, key, layout);
            for (xkb_level_index_t l = 0; l < levels; ++l) {
                if (level && l != *level)
                    continue;
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(map, key, layout, l, &syms);
                bool found = false;
                for (int i = 0; i < count && !found; ++i)
                    found = syms[i] == keysym;
                if (found) {
                    keys.append(key);
                    // One matching level is enough; going on could list the same key twice.
                    break;
                }
            }
        }
        return keys;
    }

    bool isAsciiCapable(xkb_layout_index_t layout) const
    {
        // Looks for a key typing Latin `a` on level 0, the unshifted one; a Cyrillic layout has
        // none there.
        return !keysOf(layout, 0, XKB_KEY_a).isEmpty();
    }

    KeyTranslator translator(xkb_layout_index_t layout) const
    {
        // Shared because std::function needs a copyable lambda and the states are held by
        // unique_ptr; copies of the translator use the same states.
        auto translation = std::make_shared<LayoutTranslation>();
        translation->keymap = keymap;
        translation->none = stateFor(keymap.get(), layout, nullptr);
        translation->command = stateFor(keymap.get(), layout, XKB_MOD_NAME_CTRL);
        translation->shift = stateFor(keymap.get(), layout, XKB_MOD_NAME_SHIFT);
        KeyTranslator result;
        result.minKeyCode = xkb_keymap_min_keycode(keymap.get());
        result.maxKeyCode = xkb_keymap_max_keycode(keymap.get());
        result.keysym = [translation](quint32 keyCode, KeyState which) -> quint32 {
            xkb_state* state = translation->state(which);
            // A key that types several symbols at once also gives NoSymbol here, as
            // xkb_state_key_get_one_sym answers only for a single one.
            return state ? xkb_state_key_get_one_sym(state, keyCode) : XKB_KEY_NoSymbol;
        };
        return result;
    }
};

XkbKeymap::XkbKeymap(xcb_connection_t* connection) : d(std::make_unique<State>())
{
    d->connection = connection;
}

XkbKeymap::~XkbKeymap() = default;

bool XkbKeymap::isReady()
{
    return d->setUp();
}

bool XkbKeymap::handleEvent(const xcb_generic_event_t* event)
{
    // The top bit only marks an event sent by another client, so it is masked off before
    // comparing. Until set-up has succeeded, every event is left to the caller.
    if (!d->ready || (event->response_type & ~0x80) != d->eventBase)
        return false;
    // XKB events begin with the same fields, so this type can read deviceID and xkbType whichever
    // kind it is.
    const auto* any = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t*>(event);
    // Another device's event counts as handled, so the caller does not look at it, but it changes
    // nothing.
    if (any->deviceID != d->device)
        return true;
    switch (any->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        d->reload();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        const xkb_layout_index_t before = d->activeLayout();
        xkb_state_update_mask(d->state.get(), notify->baseMods, notify->latchedMods,
                              notify->lockedMods, xkb_layout_index_t(notify->baseGroup),
                              xkb_layout_index_t(notify->latchedGroup),
                              xkb_layout_index_t(notify->lockedGroup));
        // The effective layout combines the base, latched and locked groups. Going from base 0,
        // locked 1 to base 1, locked 0 brings an event yet leaves the layout at 1, and the
        // revision stays.
        if (d->activeLayout() != before)
            ++d->revision;
        break;
    }
    default:
        break;
    }
    return true;
}

void XkbKeymap::catchUp(const std::function<void(xcb_generic_event_t*)>& other)
{
    if (!isReady())
        return;
    // The server answers in order: every event sent before this reply is queued by then.
    std::free(
        xcb_get_input_focus_reply(d->connection, xcb_get_input_focus(d->connection), nullptr));
    // Takes only what is already queued and does not read the socket, so the loop ends even while
    // new events keep coming.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(d->connection)) {
        // `other` may use the event only during the call, as it is freed right after. With an
        // empty `other`, foreign events are dropped.
        if (!handleEvent(event) && other)
            other(event);
        std::free(event);
    }
}

quint64 XkbKeymap::revision() const
{
    return d->revision;
}

QList<KeyTranslator> XkbKeymap::translators(bool asciiCapableFirst)
{
    if (!isReady())
        return {};
    const QList<xkb_layout_index_t> order = d->layoutOrder();
    if (order.isEmpty())
        return {};
    const xkb_layout_index_t active = order.first();
    xkb_layout_index_t ascii = active;
    // The active layout comes first in the order, so it is taken when it is capable itself. When
    // no layout is, `ascii` also stays the active one.
    for (const xkb_layout_index_t layout : order) {
        if (d->isAsciiCapable(layout)) {
            ascii = layout;
            break;
        }
    }
    if (asciiCapableFirst)
        return {d->translator(ascii), d->translator(active)};
    return {d->translator(active), d->translator(ascii)};
}

std::optional<quint32> XkbKeymap::keyCodeForKeysym(quint32 keysym)
{
    if (!isReady())
        return std::nullopt;
    const QList<xkb_layout_index_t> order = d->layoutOrder();
    // Level 0 is tried in all layouts before any other level. A symbol that needs Shift in the
    // active layout but is plain in the second one therefore gives the second layout's key.
    for (const std::optional<xkb_level_index_t> level :
         {std::optional<xkb_level_index_t>(0), std::optional<xkb_level_index_t>()}) {
        for (const xkb_layout_index_t layout : order) {
            const QList<quint32> keys = d->keysOf(layout, level, keysym);
            if (!keys.isEmpty())
                return keys.first();
        }
    }
    return std::nullopt;
}

QList<quint32> XkbKeymap::keyCodesForKeysym(quint32 keysym)
{
    QList<quint32> keys;
    if (!isReady())
        return keys;
    for (const xkb_layout_index_t layout : d->layoutOrder()) {
        // A key that types the symbol in several layouts is listed once, where it was first found,
        // with the active layout's keys leading.
        for (const quint32 key : d->keysOf(layout, std::nullopt, keysym)) {
            if (!keys.contains(key))
                keys.append(key);
        }
    }
    return keys;
}

} // namespace pinora
