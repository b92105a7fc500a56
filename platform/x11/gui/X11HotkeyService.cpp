#include "platform/x11/gui/X11HotkeyService.h"

#include "platform/x11/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcHotkeys, "pellory.hotkeys")

constexpr xcb_keysym_t keysymDigit0 = XK_0;
static_assert(XK_9 == XK_0 + 9, "a digit's keysym is found from XK_0");
constexpr xcb_keysym_t keysymNumLock = XK_Num_Lock;
constexpr xcb_keysym_t keysymSuperLeft = XK_Super_L;
constexpr xcb_keysym_t keysymSuperRight = XK_Super_R;

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const noexcept { xcb_key_symbols_free(symbols); }
};

struct Grab {
    quint32 id = 0;
    int digit = 0;
    std::vector<xcb_keycode_t> keycodes;
};

// XKB event kinds (the second byte of every XKB event) after which keycodes or
// modifier bits may differ: a new keymap (setxkbmap, a keyboard plugged in) or
// a changed one (xmodmap).
constexpr quint8 xkbNewKeyboardNotify = 0;
constexpr quint8 xkbMapNotify = 1;

} // namespace

class X11HotkeyService::Private : public QAbstractNativeEventFilter {
public:
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols;
    quint16 superMask = XCB_MOD_MASK_4;
    quint16 numLockMask = 0;
    std::map<HotkeyHandle, Grab> grabs;
    HotkeyHandle nextHandle = 1;
    std::function<void(quint32)> handler;
    bool filterInstalled = false;
    std::map<xcb_keycode_t, xcb_timestamp_t> lastRelease;
    quint8 xkbEventType = 0; ///< the XKEYBOARD extension's event code; 0 without it
    QObject context;         ///< deferred keymap refreshes die with the service
    bool refreshQueued = false;

    void findModifiers();
    std::vector<xcb_keycode_t> keycodesOf(xcb_keysym_t keysym) const;
    std::vector<xcb_keycode_t> digitKeycodes(int digit) const;
    std::vector<quint16> modifierVariants() const;
    /** Grabs every variant of the keycodes; false if any grab was refused. */
    bool grab(const std::vector<xcb_keycode_t>& keycodes);
    void ungrab(const std::vector<xcb_keycode_t>& keycodes);
    void ungrab(const std::vector<xcb_keycode_t>& keycodes, const std::vector<quint16>& variants);
    bool isKeymapChange(const xcb_generic_event_t* event) const;
    void queueRefresh();
    void refreshGrabs();
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

std::vector<xcb_keycode_t> X11HotkeyService::Private::digitKeycodes(int digit) const {
    return keycodesOf(keysymDigit0 + xcb_keysym_t(digit));
}

std::vector<xcb_keycode_t> X11HotkeyService::Private::keycodesOf(xcb_keysym_t keysym) const {
    std::vector<xcb_keycode_t> result;
    XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym));
    for (const xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code)
        result.push_back(*code);
    return result;
}

void X11HotkeyService::Private::findModifiers() {
    // Which modifier bit NumLock and Super sit on depends on the keymap; Mod2 and Mod4 are only the
    // usual answers.
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    superMask = XCB_MOD_MASK_4;
    numLockMask = 0;
    if (!mapping)
        return;
    const xcb_keycode_t* table = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    auto maskOf = [&](const std::vector<xcb_keycode_t>& keycodes) -> quint16 {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = table[modifier * perModifier + i];
                for (const xcb_keycode_t wanted : keycodes) {
                    if (code != 0 && code == wanted)
                        return quint16(1u << modifier);
                }
            }
        }
        return 0;
    };
    numLockMask = maskOf(keycodesOf(keysymNumLock));
    std::vector<xcb_keycode_t> super = keycodesOf(keysymSuperLeft);
    const std::vector<xcb_keycode_t> superRight = keycodesOf(keysymSuperRight);
    super.insert(super.end(), superRight.begin(), superRight.end());
    if (const quint16 mask = maskOf(super))
        superMask = mask;
}

std::vector<quint16> X11HotkeyService::Private::modifierVariants() const {
    // A grab matches the modifier state exactly, so each lock state needs its own grab, or nothing
    // arrives while NumLock or CapsLock is on.
    const quint16 base = XCB_MOD_MASK_CONTROL | superMask;
    std::vector<quint16> variants{base, quint16(base | XCB_MOD_MASK_LOCK)};
    if (numLockMask != 0) {
        variants.push_back(quint16(base | numLockMask));
        variants.push_back(quint16(base | numLockMask | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

bool X11HotkeyService::Private::grab(const std::vector<xcb_keycode_t>& keycodes) {
    // All grabs go out before the first check, so the whole set costs one round trip.
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t keycode : keycodes) {
        for (const quint16 modifiers : modifierVariants())
            cookies.push_back(xcb_grab_key_checked(connection, 0, root, modifiers, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool granted = true;
    for (const xcb_void_cookie_t cookie : cookies) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
        if (error) {
            // BadAccess: another client holds this combination.
            qCDebug(lcHotkeys) << "Grab of keycode failed with X error" << error->error_code;
            granted = false;
        }
    }
    return granted;
}

void X11HotkeyService::Private::ungrab(const std::vector<xcb_keycode_t>& keycodes) {
    ungrab(keycodes, modifierVariants());
}

void X11HotkeyService::Private::ungrab(const std::vector<xcb_keycode_t>& keycodes,
                                       const std::vector<quint16>& variants) {
    // Releasing only touches our own grabs, so another client keeps its.
    for (const xcb_keycode_t keycode : keycodes) {
        for (const quint16 modifiers : variants)
            xcb_ungrab_key(connection, keycode, root, modifiers);
    }
    xcb_flush(connection);
}

bool X11HotkeyService::Private::isKeymapChange(const xcb_generic_event_t* event) const {
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY)
        return reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request != XCB_MAPPING_POINTER;
    // Clients that use XKB (Qt does, on this connection) get no core MappingNotify for a new keymap.
    if (xkbEventType != 0 && type == xkbEventType) {
        const quint8 xkbType = event->pad0; // the XKB event kind rides the byte after the code
        return xkbType == xkbNewKeyboardNotify || xkbType == xkbMapNotify;
    }
    return false;
}

void X11HotkeyService::Private::queueRefresh() {
    // One keymap change arrives as a burst of events; the grabs follow once it is over.
    if (refreshQueued)
        return;
    refreshQueued = true;
    QTimer::singleShot(0, &context, [this] {
        refreshQueued = false;
        refreshGrabs();
    });
}

void X11HotkeyService::Private::refreshGrabs() {
    if (!connection)
        return;
    const std::vector<quint16> oldVariants = modifierVariants();
    std::map<HotkeyHandle, std::vector<xcb_keycode_t>> oldKeycodes;
    for (const auto& [handle, entry] : grabs)
        oldKeycodes[handle] = entry.keycodes;

    // The key symbol table caches the old keymap; a fresh one reads the new one.
    symbols.reset(xcb_key_symbols_alloc(connection));
    findModifiers();
    bool changed = modifierVariants() != oldVariants;
    for (auto& [handle, entry] : grabs) {
        entry.keycodes = digitKeycodes(entry.digit);
        changed = changed || entry.keycodes != oldKeycodes[handle];
    }
    if (!changed)
        return;
    for (const auto& [handle, keycodes] : oldKeycodes)
        ungrab(keycodes, oldVariants);
    for (const auto& [handle, entry] : grabs) {
        if (entry.keycodes.empty() || !grab(entry.keycodes))
            qCWarning(lcHotkeys) << "Control+Super+" << entry.digit
                                 << "could not be grabbed again after the keyboard mapping changed";
    }
}

bool X11HotkeyService::Private::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (isKeymapChange(event)) {
        queueRefresh();
        return false; // Qt follows the keymap as well
    }
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != root)
        return false;
    const quint16 pressed = key->state & ~(numLockMask | XCB_MOD_MASK_LOCK) & 0xff;
    if (pressed != (XCB_MOD_MASK_CONTROL | superMask))
        return false;
    for (const auto& [handle, grab] : grabs) {
        bool ours = false;
        for (const xcb_keycode_t keycode : grab.keycodes)
            ours = ours || keycode == key->detail;
        if (!ours)
            continue;
        if (type == XCB_KEY_RELEASE) {
            lastRelease[key->detail] = key->time;
            return true;
        }
        // Auto-repeat sends a release and a press with the same time stamp; one held shortcut must not
        // start one restore after another.
        const auto released = lastRelease.find(key->detail);
        const bool repeat = released != lastRelease.end() && released->second == key->time;
        if (!repeat && handler)
            handler(grab.id);
        return true;
    }
    return false;
}

X11HotkeyService::X11HotkeyService() : d(std::make_unique<Private>()) {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        qCWarning(lcHotkeys) << "Not running on X11; global hotkeys are unavailable";
        return;
    }
    d->connection = x11->connection();
    d->root = rootWindow(d->connection, screenNumberOf(qgetenv("DISPLAY").constData()));
    d->symbols.reset(xcb_key_symbols_alloc(d->connection));
    d->findModifiers();
    static const char xkbName[] = "XKEYBOARD";
    XcbReply<xcb_query_extension_reply_t> xkb(xcb_query_extension_reply(
        d->connection, xcb_query_extension(d->connection, sizeof xkbName - 1, xkbName), nullptr));
    if (xkb && xkb->present)
        d->xkbEventType = xkb->first_event;
    // Installed for the service's whole life: keymap changes must be followed
    // even while no handler is installed, or the grabs would go stale.
    qGuiApp->installNativeEventFilter(d.get());
    d->filterInstalled = true;
}

X11HotkeyService::~X11HotkeyService() {
    removeHandler();
    if (d->filterInstalled && qGuiApp)
        qGuiApp->removeNativeEventFilter(d.get());
    if (!d->connection)
        return;
    for (const auto& [handle, grab] : d->grabs)
        d->ungrab(grab.keycodes);
}

bool X11HotkeyService::installHandler(std::function<void(quint32)> handler) {
    if (!d->connection)
        return false;
    d->handler = std::move(handler);
    return true;
}

void X11HotkeyService::removeHandler() {
    d->handler = nullptr;
}

std::optional<HotkeyHandle> X11HotkeyService::registerHotkey(int digit, quint32 id) {
    if (!d->connection || digit < 0 || digit > 9 || !d->symbols)
        return std::nullopt;
    const std::vector<xcb_keycode_t> keycodes = d->digitKeycodes(digit);
    if (keycodes.empty())
        return std::nullopt;
    if (!d->grab(keycodes)) {
        qCDebug(lcHotkeys) << "Grab of digit" << digit << "refused";
        d->ungrab(keycodes);
        return std::nullopt;
    }
    const HotkeyHandle handle = d->nextHandle++;
    d->grabs[handle] = Grab{id, digit, keycodes};
    return handle;
}

void X11HotkeyService::unregisterHotkey(HotkeyHandle handle) {
    const auto grab = d->grabs.find(handle);
    if (grab == d->grabs.end())
        return;
    const std::vector<xcb_keycode_t> keycodes = grab->second.keycodes;
    d->grabs.erase(grab);
    // Another registration of the same digit keeps its grabs.
    for (const auto& [otherHandle, other] : d->grabs) {
        for (const xcb_keycode_t keycode : other.keycodes) {
            if (std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end())
                return;
        }
    }
    if (d->connection)
        d->ungrab(keycodes);
}

} // namespace pellory
