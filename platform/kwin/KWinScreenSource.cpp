/*
 * Keeps a live picture of the compositor's outputs on a private Wayland connection and converts it
 * to screens. The registry listener binds the output devices and the output order; their events
 * collect in pending state, which a done event commits. A commit queues one check on the event
 * loop, which compares a fresh snapshot with the last notified one and, if they differ, calls the
 * origin listener and then the change handler. screens() takes a direct path of round trip,
 * snapshot and conversion, and leaves the notified state alone. A lost connection is not reopened,
 * and screens() is empty from then on.
 */
#include "platform/kwin/KWinScreenSource.h"

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-order-v1-client-protocol.h"
#include "platform/kwin/KWinOutputLayout.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <map>
#include <wayland-client.h>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(lcScreens, "pellory.kwin.screens")

// Version 2 adds the connector name, which the output order refers to.
constexpr uint32_t outputDeviceVersion = 2;

// Its address is the user data of the device's and its modes' listeners, so it must stay put while
// the proxies exist; the vector therefore holds it by unique_ptr.
struct OutputDevice {
    KWinOutputConnection* owner = nullptr;
    // The registry's number for this output, the only thing global_remove names it by.
    uint32_t globalName = 0;
    kde_output_device_v2* proxy = nullptr;
    // Owns the mode proxies: a mode enters with its size event and leaves when it is removed or
    // its device goes.
    std::map<kde_output_device_mode_v2*, QSize> modes;
    kde_output_device_mode_v2* currentMode = nullptr;
    KWinOutput pending; ///< filled by events until the next done
    KWinOutput current; ///< as of the last done
    // False until the first done. Until then snapshot() leaves the device out, because its
    // description may be half filled.
    bool announced = false;
};

struct Snapshot {
    std::vector<KWinOutput> outputs;
    QStringList order;
    bool operator==(const Snapshot&) const = default;
};

} // namespace

// The Wayland connection and the state of every output device on it.
class KWinOutputConnection {
public:
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    kde_output_order_v1* orderProxy = nullptr;
    std::vector<std::unique_ptr<OutputDevice>> devices;
    QStringList pendingOrder;
    QStringList order;
    std::unique_ptr<QSocketNotifier> notifier;
    std::function<void()> handler;
    std::function<void(QPoint)> originListener;
    void tellOrigin(const std::vector<RawScreen>& screens) const;
    // The layout the change handler last knew of, first set at the end of connect(). screens()
    // does not update it, so reading a new layout does not swallow the notification for it.
    Snapshot notified;
    bool checkQueued = false;
    QObject context; ///< queued checks die with the source

    ~KWinOutputConnection();
    bool connect();
    bool dispatchIncoming();
    bool roundtrip();
    void fail(const char* what);
    Snapshot snapshot() const;
    void queueCheck();
    void check();
    void addDevice(uint32_t name, uint32_t version);
    void removeDevice(uint32_t name);
};

namespace {

KWinOutputConnection* ownerOf(void* data) {
    return static_cast<KWinOutputConnection*>(data);
}
OutputDevice* deviceOf(void* data) {
    return static_cast<OutputDevice*>(data);
}

// Mode objects only announce their size; the device tells which one is current.
const kde_output_device_mode_v2_listener modeListener = {
    .size = [](void* data, kde_output_device_mode_v2* mode, int32_t width,
               int32_t height) { deviceOf(data)->modes[mode] = QSize(width, height); },
    .refresh = [](void*, kde_output_device_mode_v2*, int32_t) {},
    .preferred = [](void*, kde_output_device_mode_v2*) {},
    .removed =
        [](void* data, kde_output_device_mode_v2* mode) {
            OutputDevice* device = deviceOf(data);
            device->modes.erase(mode);
            if (device->currentMode == mode)
                device->currentMode = nullptr;
            // The proxy goes last: its address is the key for the lookups above, and libwayland
            // may reuse it for a later mode.
            kde_output_device_mode_v2_destroy(mode);
        },
};

// Bound at version 2, a device sends none of the events later versions added,
// and how many those are depends on the protocol file the build found (Debian 13's
// has twelve more than Debian 12's): the listener starts out empty and names the
// events of version 2 alone.
kde_output_device_v2_listener makeDeviceListener() {
    // libwayland aborts when an event arrives whose listener entry is null. That is why the
    // version 2 events nobody reads still get empty functions below, and why raising the bound
    // version needs an entry for each event it adds.
    kde_output_device_v2_listener listener{};
    listener.geometry = [](void* data, kde_output_device_v2*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                           const char* make, const char* model, int32_t transform) {
        KWinOutput& output = deviceOf(data)->pending;
        output.position = QPoint(x, y);
        output.manufacturer = QString::fromUtf8(make);
        output.model = QString::fromUtf8(model);
        output.transform = transform;
    };
    listener.current_mode = [](void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode) {
        deviceOf(data)->currentMode = mode;
    };
    // The new mode gets the device itself as its data, so that its size event lands in this
    // device's map.
    listener.mode = [](void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode) {
        kde_output_device_mode_v2_add_listener(mode, &modeListener, data);
    };
    listener.done = [](void* data, kde_output_device_v2*) {
        OutputDevice* device = deviceOf(data);
        const auto mode = device->modes.find(device->currentMode);
        // Without a known current mode the size becomes QSize(), which is empty, and rawScreens
        // then leaves the output out.
        device->pending.modeSize = mode == device->modes.end() ? QSize() : mode->second;
        // Pending is copied, not reset: a later change sends only the properties that changed, and
        // the others must keep their values.
        device->current = device->pending;
        device->announced = true;
        device->owner->queueCheck();
    };
    listener.scale = [](void* data, kde_output_device_v2*, wl_fixed_t factor) {
        // The factor is 24.8 fixed point: a raw 384 is 384 / 256 = 1.5.
        deviceOf(data)->pending.scale = wl_fixed_to_double(factor);
    };
    listener.edid = [](void* data, kde_output_device_v2*, const char* raw) {
        deviceOf(data)->pending.edid = QByteArray::fromBase64(QByteArray(raw));
    };
    listener.enabled = [](void* data, kde_output_device_v2*, int32_t enabled) {
        deviceOf(data)->pending.enabled = enabled != 0;
    };
    listener.uuid = [](void*, kde_output_device_v2*, const char*) {};
    listener.serial_number = [](void* data, kde_output_device_v2*, const char* serial) {
        deviceOf(data)->pending.serialNumber = QString::fromUtf8(serial);
    };
    listener.eisa_id = [](void*, kde_output_device_v2*, const char*) {};
    listener.capabilities = [](void*, kde_output_device_v2*, uint32_t) {};
    listener.overscan = [](void*, kde_output_device_v2*, uint32_t) {};
    listener.vrr_policy = [](void*, kde_output_device_v2*, uint32_t) {};
    listener.rgb_range = [](void*, kde_output_device_v2*, uint32_t) {};
    listener.name = [](void* data, kde_output_device_v2*, const char* name) {
        deviceOf(data)->pending.name = QString::fromUtf8(name);
    };
    return listener;
}
// Proxies keep a pointer to their listener, not a copy, so it has to live as long as they do.
const kde_output_device_v2_listener deviceListener = makeDeviceListener();

const kde_output_order_v1_listener orderListener = {
    .output = [](void* data, kde_output_order_v1*,
                 const char* name) { ownerOf(data)->pendingOrder.append(QString::fromUtf8(name)); },
    .done =
        [](void* data, kde_output_order_v1*) {
            KWinOutputConnection* owner = ownerOf(data);
            // The order is sent as a complete list each time. Emptying the pending list here keeps
            // the next announcement from being appended to this one.
            owner->order = std::exchange(owner->pendingOrder, {});
            owner->queueCheck();
        },
};

const wl_registry_listener registryListener = {
    .global =
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            KWinOutputConnection* owner = ownerOf(data);
            if (qstrcmp(interface, kde_output_device_v2_interface.name) == 0) {
                owner->addDevice(name, version);
            } else if (qstrcmp(interface, kde_output_order_v1_interface.name) == 0 && !owner->orderProxy) {
                owner->orderProxy = static_cast<kde_output_order_v1*>(
                    wl_registry_bind(registry, name, &kde_output_order_v1_interface, 1));
                kde_output_order_v1_add_listener(owner->orderProxy, &orderListener, owner);
            }
        },
    .global_remove = [](void* data, wl_registry*, uint32_t name) { ownerOf(data)->removeDevice(name); },
};

} // namespace

void KWinOutputConnection::addDevice(uint32_t name, uint32_t version) {
    auto device = std::make_unique<OutputDevice>();
    device->owner = this;
    device->globalName = name;
    // Binds at the lower of the two versions: an offer of 7 is bound at 2, while an offer of 1
    // stays at 1, since asking for more than is offered is a protocol error.
    device->proxy = static_cast<kde_output_device_v2*>(wl_registry_bind(
        registry, name, &kde_output_device_v2_interface, std::min(version, outputDeviceVersion)));
    kde_output_device_v2_add_listener(device->proxy, &deviceListener, device.get());
    devices.push_back(std::move(device));
}

void KWinOutputConnection::removeDevice(uint32_t name) {
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const auto& device) { return device->globalName == name; });
    // The registry reports the removal of any global here, also of those that were never bound as
    // outputs.
    if (found == devices.end())
        return;
    for (const auto& [mode, size] : (*found)->modes)
        kde_output_device_mode_v2_destroy(mode);
    kde_output_device_v2_destroy((*found)->proxy);
    devices.erase(found);
    queueCheck();
}

KWinOutputConnection::~KWinOutputConnection() {
    // The notifier watches the connection's file descriptor, so it must go before the disconnect
    // closes it.
    notifier.reset();
    if (!display)
        return;
    // Proxies must be destroyed while the display still exists, hence the disconnect at the very
    // end.
    for (const auto& device : devices) {
        for (const auto& [mode, size] : device->modes)
            kde_output_device_mode_v2_destroy(mode);
        kde_output_device_v2_destroy(device->proxy);
    }
    if (orderProxy)
        kde_output_order_v1_destroy(orderProxy);
    if (registry)
        wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

bool KWinOutputConnection::connect() {
    // Our own connection: Qt's (if any) talks to Xwayland, and a second queue on a shared
    // connection would tie our reads to Qt's event dispatching.
    display = wl_display_connect(nullptr);
    if (!display) {
        qCWarning(lcScreens) << "No Wayland compositor to ask for outputs";
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    // The first round trip binds the globals, the second brings their initial state.
    if (!roundtrip() || !roundtrip())
        return false;
    if (devices.empty()) {
        qCWarning(lcScreens) << "The compositor offers no KDE output devices";
        // The reason has just been logged, so fail() only closes the connection; the null display
        // is what makes isAvailable() false.
        fail(nullptr);
        return false;
    }
    notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &context, [this] { dispatchIncoming(); });
    // The round trips above have already queued a check. With this baseline it finds no
    // difference, so the handler is not called for the initial layout.
    notified = snapshot();
    return true;
}

bool KWinOutputConnection::dispatchIncoming() {
    if (!display)
        return false;
    // Events already queued must be dispatched before the socket may be read again.
    if (wl_display_prepare_read(display) == 0 && wl_display_read_events(display) < 0) {
        fail("reading events");
        return false;
    }
    // The flush matters when a dispatched event made requests, such as binding a newly plugged
    // output: they would otherwise stay in the client's buffer and the output would never describe
    // itself.
    if (wl_display_dispatch_pending(display) < 0 || wl_display_flush(display) < 0) {
        fail("dispatching events");
        return false;
    }
    return true;
}

bool KWinOutputConnection::roundtrip() {
    if (!display)
        return false;
    if (wl_display_roundtrip(display) < 0) {
        fail("a round trip");
        return false;
    }
    return true;
}

// Expects an open display. Afterwards display is null, which the other methods test before they
// touch the connection. No check is queued here, so the loss alone does not call the change
// handler.
void KWinOutputConnection::fail(const char* what) {
    if (what)
        qCWarning(lcScreens) << "Lost the compositor connection during" << what << "; error"
                             << wl_display_get_error(display);
    // The proxies die with the connection; nothing is read from it again.
    notifier.reset();
    devices.clear();
    orderProxy = nullptr;
    registry = nullptr;
    wl_display_disconnect(display);
    display = nullptr;
}

Snapshot KWinOutputConnection::snapshot() const {
    Snapshot result;
    for (const auto& device : devices) {
        if (device->announced)
            result.outputs.push_back(device->current);
    }
    result.order = order;
    return result;
}

void KWinOutputConnection::queueCheck() {
    // One change arrives as a done per output and one for the order; the handler hears it once.
    if (checkQueued)
        return;
    checkQueued = true;
    // Runs from the event loop, outside Wayland dispatching, so the handler is free to call
    // screens() and its round trip.
    QTimer::singleShot(0, &context, [this] {
        checkQueued = false;
        check();
    });
}

// Without a primary among the screens the listener is not called and whatever it last heard
// stands.
void KWinOutputConnection::tellOrigin(const std::vector<RawScreen>& screens) const {
    if (!originListener)
        return;
    for (const RawScreen& screen : screens) {
        if (screen.isPrimary) {
            originListener(screen.nativeGeometry.topLeft());
            return;
        }
    }
}

void KWinOutputConnection::check() {
    Snapshot now = snapshot();
    if (now == notified)
        return;
    // Comes before the handler, so that a handler reading window frames already has the new
    // origin.
    tellOrigin(KWinOutputLayout::rawScreens(now.outputs, now.order));
    // Updated before the handler runs, so that a check running from inside it compares against
    // this layout and does not report it again.
    notified = std::move(now);
    // A copy: the handler may replace itself while running.
    if (auto copy = handler)
        copy();
}

KWinScreenSource::KWinScreenSource() : d(std::make_unique<KWinOutputConnection>()) {
    // A failure is not reported here; isAvailable() tells.
    d->connect();
}

KWinScreenSource::~KWinScreenSource() = default;

bool KWinScreenSource::isAvailable() const {
    return d->display != nullptr;
}

std::vector<ScreenInfo> KWinScreenSource::screens() {
    // A caller acting on a change it made itself (a script, a settings tool) must read the new
    // layout, not the last one the event loop happened to dispatch.
    if (!d->roundtrip())
        return {};
    const Snapshot now = d->snapshot();
    std::vector<RawScreen> raw = KWinOutputLayout::rawScreens(now.outputs, now.order);
    // Also the first time the listener hears an origin, unless the layout changes earlier:
    // connect() does not tell it.
    d->tellOrigin(raw);
    return ScreenLayout::describe(std::move(raw));
}

void KWinScreenSource::setPrimaryOriginListener(std::function<void(QPoint)> listener) {
    d->originListener = std::move(listener);
}

void KWinScreenSource::setChangeHandler(std::function<void()> handler) {
    d->handler = std::move(handler);
}

} // namespace pellory
