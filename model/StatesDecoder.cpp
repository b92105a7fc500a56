/*
 * Turns JSON parse events into workspace records with a stack of frames for the open containers.
 * An object frame collects its members as they arrive; when the object closes, the read function
 * for its shape checks them in field order, and the record goes to the parent frame, appended to a
 * list or kept in a member. A fault travels up the same way, in place of the list or member value
 * it spoils, until it reaches the root result. Values that no record reads are skipped in a single
 * frame that counts nesting.
 */
#include "model/StatesDecoder.h"

#include <array>

namespace pellory {

namespace {

/** What a value of the document is read as. */
enum class Shape : quint8 {
    // objects
    workspace,
    launch,
    window,
    rect,
    signature,
    display,
    rule,
    // arrays
    workspaces,
    launches,
    windows,
    displays,
    rules,
    strings,
    // a number, string, boolean or null
    scalar,
    // a value nobody reads, with all it holds
    ignored,
};

// The object shapes must stay first in Shape, with rule the last of them, because this comparison
// is the whole test. An object shape added after rule would be handled as an array.
bool isObject(Shape shape) {
    return shape <= Shape::rule;
}

// The members each record reads; the order in each enum is only the order of the tables below.
namespace WorkspaceMember {
// Each value is an index into the key table, the shape table and the frame's members, so all of
// them must change together. count gives the size and must stay last.
enum {
    id, name, icon, accentHex, createdAt, updatedAt, launches, closedBundleIdentifiers, windows,
    displaySignature, notes, shortcutNumber, automationRules, count
};
} // namespace WorkspaceMember
namespace LaunchMember {
enum { id, bundleIdentifier, appName, urls, url, preferredDisplayID, count };
} // namespace LaunchMember
namespace WindowMember {
enum { id, bundleIdentifier, appName, title, frame, displayID, order, count };
} // namespace WindowMember
namespace RectMember {
enum { x, y, width, height, count };
} // namespace RectMember
namespace SignatureMember {
enum { summary, displays, count };
} // namespace SignatureMember
namespace DisplayMember {
enum { id, name, width, height, originX, originY, isPrimary, scaleFactor, count };
} // namespace DisplayMember
namespace RuleMember {
enum { id, kind, isEnabled, behavior, count };
} // namespace RuleMember

// Sizes the member array that a frame holds. A workspace has the most members, 13, with a display
// next at 8. If another record outgrew the workspace, this would have to name that record's count,
// or push would write past the array.
constexpr std::size_t mostMembers = WorkspaceMember::count;

using L = QLatin1StringView;

// A key's position is its member index: "launches" stands at 6 here, WorkspaceMember::launches is
// 6, and workspaceValues[6] is Shape::launches.
constexpr L workspaceKeys[] = {L("id"),        L("name"),          L("icon"),
                               L("accentHex"), L("createdAt"),     L("updatedAt"),
                               L("launches"),  L("closedBundleIdentifiers"), L("windows"),
                               L("displaySignature"), L("notes"), L("shortcutNumber"),
                               L("automationRules")};
// scalar only says that no container is read for the member. Whether a string, a number or a
// boolean is right is settled by the read function once the object is complete.
constexpr Shape workspaceValues[] = {Shape::scalar,  Shape::scalar,   Shape::scalar,    Shape::scalar,
                                     Shape::scalar,  Shape::scalar,   Shape::launches,  Shape::strings,
                                     Shape::windows, Shape::signature, Shape::scalar,   Shape::scalar,
                                     Shape::rules};
// Both "urls" and the older "url" are collected, since either may come first in the document;
// readLaunch chooses between them afterwards.
constexpr L launchKeys[] = {L("id"), L("bundleIdentifier"), L("appName"), L("urls"), L("url"),
                            L("preferredDisplayID")};
constexpr Shape launchValues[] = {Shape::scalar,  Shape::scalar, Shape::scalar,
                                  Shape::strings, Shape::scalar, Shape::scalar};
constexpr L windowKeys[] = {L("id"),    L("bundleIdentifier"), L("appName"), L("title"),
                            L("frame"), L("displayID"),        L("order")};
constexpr Shape windowValues[] = {Shape::scalar, Shape::scalar, Shape::scalar, Shape::scalar,
                                  Shape::rect,   Shape::scalar, Shape::scalar};
constexpr L rectKeys[] = {L("x"), L("y"), L("width"), L("height")};
constexpr Shape rectValues[] = {Shape::scalar, Shape::scalar, Shape::scalar, Shape::scalar};
constexpr L signatureKeys[] = {L("summary"), L("displays")};
constexpr Shape signatureValues[] = {Shape::scalar, Shape::displays};
constexpr L displayKeys[] = {L("id"),      L("name"),    L("width"),     L("height"),
                             L("originX"), L("originY"), L("isPrimary"), L("scaleFactor")};
constexpr Shape displayValues[] = {Shape::scalar, Shape::scalar, Shape::scalar, Shape::scalar,
                                   Shape::scalar, Shape::scalar, Shape::scalar, Shape::scalar};
constexpr L ruleKeys[] = {L("id"), L("kind"), L("isEnabled"), L("behavior")};
constexpr Shape ruleValues[] = {Shape::scalar, Shape::scalar, Shape::scalar, Shape::scalar};

// Views into the static tables above, so storing one in a frame copies no keys. The two spans have
// equal length and share their index.
struct Layout {
    std::span<const L> keys;
    std::span<const Shape> values;
};

Layout layoutOf(Shape object) {
    switch (object) {
    case Shape::workspace: return {workspaceKeys, workspaceValues};
    case Shape::launch: return {launchKeys, launchValues};
    case Shape::window: return {windowKeys, windowValues};
    case Shape::rect: return {rectKeys, rectValues};
    case Shape::signature: return {signatureKeys, signatureValues};
    case Shape::display: return {displayKeys, displayValues};
    case Shape::rule: return {ruleKeys, ruleValues};
    default: return {};
    }
}

// A list of strings is the one array shape whose elements are not records; scalar tells
// startContainer that any container in it is a fault.
Shape elementOf(Shape array) {
    switch (array) {
    case Shape::workspaces: return Shape::workspace;
    case Shape::launches: return Shape::launch;
    case Shape::windows: return Shape::window;
    case Shape::displays: return Shape::display;
    case Shape::rules: return Shape::rule;
    default: return Shape::scalar;
    }
}

// The alternative chosen here is the one that string and deliverElement later ask for with
// std::get, which throws on a mismatch. It must therefore match the record type read for elementOf
// of the same shape.
DecodedContainer emptyList(Shape array) {
    switch (array) {
    case Shape::workspaces: return std::vector<WorkspaceState>();
    case Shape::launches: return std::vector<LaunchTarget>();
    case Shape::windows: return std::vector<WindowSnapshot>();
    case Shape::displays: return std::vector<DisplayDescriptor>();
    case Shape::rules: return std::vector<AutomationRule>();
    default: return QStringList();
    }
}

// --- Records, each checked in its own field order ----------------------------------------

RectCodable readRect(const RecordFields& f) {
    using namespace RectMember;
    // Items in braces are evaluated from left to right, so a faulty x is reported before a faulty
    // width.
    return {f.number(x), f.number(y), f.number(width), f.number(height)};
}

LaunchTarget readLaunch(const RecordFields& f) {
    using namespace LaunchMember;
    LaunchTarget target;
    // Entries written before targets had an identity get a fresh one on each read.
    const std::optional<QUuid> identity = f.optionalUuid(id);
    // Reading the same older entry twice gives two different ids; the id becomes lasting only once
    // the target has been written out with it.
    target.id = identity ? *identity : QUuid::createUuid();
    target.bundleIdentifier = f.string(bundleIdentifier);
    target.appName = f.string(appName);
    // "urls" wins whenever present, even empty; older files held one "url" instead.
    if (f.has(urls)) {
        target.urls = f.array<QStringList>(urls);
    } else if (const std::optional<QString> legacy = f.optionalString(url); legacy && !legacy->isEmpty()) {
        target.urls = {*legacy};
    }
    target.preferredDisplayID = f.optionalUnsigned32(preferredDisplayID);
    return target;
}

WindowSnapshot readWindow(const RecordFields& f) {
    using namespace WindowMember;
    WindowSnapshot window;
    window.id = f.uuid(id);
    window.bundleIdentifier = f.string(bundleIdentifier);
    window.appName = f.string(appName);
    window.title = f.string(title);
    // The rectangle was built when its own object closed. A fault found in it then has waited in
    // the member until now, so one in title is reported first.
    window.frame = f.object<RectCodable>(frame);
    window.displayID = f.optionalUnsigned32(displayID);
    window.order = f.integer(order);
    return window;
}

DisplayDescriptor readDisplay(const RecordFields& f) {
    using namespace DisplayMember;
    DisplayDescriptor display;
    display.id = f.unsigned32(id);
    display.name = f.string(name);
    display.width = f.number(width);
    display.height = f.number(height);
    display.originX = f.number(originX);
    display.originY = f.number(originY);
    display.isPrimary = f.boolean(isPrimary);
    display.scaleFactor = f.optionalNumber(scaleFactor).value_or(1.0);
    return display;
}

DisplaySignature readSignature(const RecordFields& f) {
    using namespace SignatureMember;
    DisplaySignature signature;
    signature.summary = f.string(summary);
    signature.displays = f.array<std::vector<DisplayDescriptor>>(displays);
    return signature;
}

AutomationRule readRule(const RecordFields& f) {
    using namespace RuleMember;
    AutomationRule rule;
    rule.id = f.uuid(id);
    // A value that is no string and a string that names no kind are separate faults with separate
    // messages. The dereference below relies on fail not returning.
    const std::optional<AutomationTriggerKind> trigger = automationTriggerKindFromRaw(f.string(kind));
    if (!trigger)
        f.fail(kind, QStringLiteral("unknown trigger kind"));
    rule.kind = *trigger;
    rule.isEnabled = f.boolean(isEnabled);
    const std::optional<RestoreBehavior> how = restoreBehaviorFromRaw(f.string(behavior));
    if (!how)
        f.fail(behavior, QStringLiteral("unknown restore behavior"));
    rule.behavior = *how;
    return rule;
}

WorkspaceState readWorkspace(const RecordFields& f) {
    using namespace WorkspaceMember;
    WorkspaceState state;
    // The order of these statements decides which of several faults is reported: a bad createdAt
    // wins over a bad window even when "windows" comes first in the document.
    state.id = f.uuid(id);
    state.name = f.string(name);
    state.icon = f.string(icon);
    state.accentHex = f.string(accentHex);
    state.createdAt = f.timestamp(createdAt);
    state.updatedAt = f.timestamp(updatedAt);
    state.launches = f.array<std::vector<LaunchTarget>>(launches);
    // Without this member the record keeps its own default list.
    if (f.has(closedBundleIdentifiers))
        state.closedBundleIdentifiers = f.array<QStringList>(closedBundleIdentifiers);
    state.windows = f.array<std::vector<WindowSnapshot>>(windows);
    state.displaySignature = f.object<DisplaySignature>(displaySignature);
    state.notes = f.optionalString(notes).value_or(QString());
    state.shortcutNumber = f.optionalInteger(shortcutNumber);
    if (std::optional<std::vector<AutomationRule>> read = f.optionalArray<std::vector<AutomationRule>>(automationRules))
        state.automationRules = std::move(*read);
    return state;
}

} // namespace

// --- Following the document --------------------------------------------------------------

struct StatesDecoder::Reading {
    // One open container. Only the fields meant for its shape count, since a reused frame still
    // carries leftovers from the container it held before.
    struct Frame {
        Shape shape = Shape::ignored;
        Layout layout;          ///< object: its members' names and what they hold
        int member = -1;        ///< object: the member the next value is for, -1 for one nobody reads
        qsizetype index = -1;   ///< array: the element being read
        int ignoredNesting = 0; ///< ignored: containers open inside it
        // The size is the same for every shape; only the first layout.keys.size() entries belong
        // to the current object.
        std::array<JsonMember, mostMembers> members;
        DecodedContainer list; ///< array: the elements read so far, or the first fault among them
    };

    std::vector<Frame> frames; ///< reused from one object to the next
    // Leaving a container lowers this without removing its frame, so the storage serves the next
    // one. The top frame is frames[depth - 1].
    std::size_t depth = 0;     ///< frames in use
    bool rootIsArray = false;
    // Set when the root array closes, to the workspaces or to the first fault; a root object
    // leaves it untouched.
    DecodedContainer result;

    // May grow the vector and so move the frames: a reference to a frame or member taken before
    // the call must not be used after it.
    void push(Shape shape) {
        if (depth == frames.size())
            frames.emplace_back();
        Frame& frame = frames[depth++];
        frame.shape = shape;
        frame.member = -1;
        frame.index = -1;
        frame.ignoredNesting = 0;
        frame.layout = layoutOf(shape);
        if (isObject(shape)) {
            // A member counts by its kind alone; what the last object left in it is overwritten with it.
            for (std::size_t i = 0; i < frame.layout.keys.size(); ++i)
                frame.members[i].kind = JsonMember::Kind::missing;
        } else if (shape != Shape::ignored) {
            frame.list = emptyList(shape);
        }
    }

    /** The path of the value frame `frame` reads, as error messages name it. */
    QString pathTo(std::size_t frame) const {
        // Only the frames below the given one are looked at, so it may be one past the top. For
        // window 0 of workspace 2, frame 3 gives "states[2].windows[0]": index 2 from frame 0, the
        // member windows from frame 1 and index 0 from frame 2.
        if (frame == 0)
            return QStringLiteral("states");
        const Frame& parent = frames[frame - 1];
        if (isObject(parent.shape))
            return pathTo(frame - 1) + QLatin1Char('.') + parent.layout.keys[std::size_t(parent.member)];
        return pathTo(frame - 1) + QStringLiteral("[%1]").arg(parent.index);
    }

    /** Records a fault of the current element of the top frame, an array, unless it has one already. */
    void failElement(const QString& what) {
        // The path is taken for depth, not depth - 1, because the fault lies in an element that
        // has no frame of its own; the array's index, already advanced by nextElement, names it.
        Frame& array = frames[depth - 1];
        if (!std::holds_alternative<JsonDecodeError>(array.list))
            array.list = JsonDecodeError{pathTo(depth) + QStringLiteral(": ") + what};
    }

    /** The object member the next value is for, emptied; null when the next value is no member read. */
    JsonMember* nextMember() {
        if (depth == 0)
            return nullptr;
        Frame& top = frames[depth - 1];
        if (!isObject(top.shape) || top.member < 0)
            return nullptr;
        // The member stays selected until the next key, because a container's content is delivered
        // to it only when that container closes.
        JsonMember& member = top.members[std::size_t(top.member)];
        // A repeated member may still hold the list or record of its earlier value, or one left by
        // the previous object in this frame. Without this, that content would stay behind the new
        // kind.
        if (member.container.index() != 0)
            member.container = std::monostate();
        return &member;
    }

    /** The array the next value is an element of; null when it is no element read. */
    Frame* nextElement() {
        if (depth == 0)
            return nullptr;
        Frame& top = frames[depth - 1];
        if (isObject(top.shape) || top.shape == Shape::ignored)
            return nullptr;
        // Advanced before the element is read: from the initial -1 the first element gets 0, and
        // paths name the current element.
        ++top.index;
        // After the first fault the array takes no more elements: strings and scalars are dropped,
        // and containers are pushed as ignored.
        return std::holds_alternative<JsonDecodeError>(top.list) ? nullptr : &top;
    }

    void key(std::string_view name) {
        Frame& top = frames[depth - 1];
        if (!isObject(top.shape))
            return;
        const std::span<const L> keys = top.layout.keys;
        // The previous member is still selected here. Were it kept, the value of an unknown key
        // would overwrite it instead of being skipped.
        top.member = -1;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (name == std::string_view(keys[i].data(), std::size_t(keys[i].size()))) {
                top.member = int(i);
                return;
            }
        }
    }

    void string(QString&& text) {
        if (JsonMember* member = nextMember()) {
            member->kind = JsonMember::Kind::string;
            member->text = std::move(text);
        } else if (Frame* array = nextElement()) {
            if (array->shape == Shape::strings)
                std::get<QStringList>(array->list).push_back(std::move(text));
            else
                failElement(QStringLiteral("expected an object"));
        }
    }

    // Serves numbers, booleans and null: kind tells which of number and flag counts. No array
    // shape has such elements, so in a list being read each is a fault.
    void scalar(JsonMember::Kind kind, double number, bool flag) {
        if (JsonMember* member = nextMember()) {
            member->kind = kind;
            member->number = number;
            member->flag = flag;
        } else if (Frame* array = nextElement()) {
            failElement(array->shape == Shape::strings ? QStringLiteral("expected a string")
                                                       : QStringLiteral("expected an object"));
        }
    }

    void startContainer(bool object) {
        // A root array is read as the workspaces. A root object is skipped to its end, and the
        // refusal is left to result.
        if (depth == 0) {
            rootIsArray = !object;
            push(object ? Shape::ignored : Shape::workspaces);
            return;
        }
        Frame& top = frames[depth - 1];
        if (top.shape == Shape::ignored) {
            // Nothing is pushed inside an unread value, so skipping it takes one frame however
            // deep it goes.
            ++top.ignoredNesting;
            return;
        }
        Shape shape = Shape::ignored;
        if (JsonMember* member = nextMember()) {
            member->kind = object ? JsonMember::Kind::object : JsonMember::Kind::array;
            const Shape wanted = top.layout.values[std::size_t(top.member)];
            // A container of the wrong kind is left unread; its member's check names the fault.
            if (wanted != Shape::scalar && isObject(wanted) == object)
                shape = wanted;
        } else if (Frame* array = nextElement()) {
            // A fault is recorded before the push below, while the array is still the top frame;
            // the faulty element then gets an ignored frame, so its contents add nothing.
            const Shape wanted = elementOf(array->shape);
            if (wanted == Shape::scalar)
                failElement(QStringLiteral("expected a string"));
            else if (!object)
                failElement(QStringLiteral("expected an object"));
            else
                shape = wanted;
        }
        push(shape);
    }

    void endContainer() {
        Frame& top = frames[depth - 1];
        // For an unread {"a":[{}]} the outer brace pushed this frame with ignoredNesting 0. The
        // two inner containers raise it to 2 and bring it back to 0, and the last brace leaves the
        // frame. Nothing is delivered, so a member keeps its kind with an empty container.
        if (top.shape == Shape::ignored) {
            if (top.ignoredNesting > 0)
                --top.ignoredNesting;
            else
                --depth;
            return;
        }
        // The list may hold a fault in place of its elements; either goes to the parent's member
        // or, for the root array, to result. The parent is an object, since no array shape has
        // arrays as elements.
        if (!isObject(top.shape)) {
            DecodedContainer list = std::move(top.list);
            --depth;
            if (depth == 0)
                result = std::move(list);
            else
                deliver(std::move(list));
            return;
        }
        const std::size_t frame = depth - 1;
        // The fields are views into this frame, so the record must be built before the frame is
        // used again. Passing a callback leaves the path unbuilt until it is asked for.
        const RecordFields fields(std::span(top.members.data(), top.layout.keys.size()), top.layout.keys,
                                  [this, frame] { return pathTo(frame); });
        try {
            switch (top.shape) {
            case Shape::workspace: return deliverElement(readWorkspace(fields));
            case Shape::launch: return deliverElement(readLaunch(fields));
            case Shape::window: return deliverElement(readWindow(fields));
            case Shape::display: return deliverElement(readDisplay(fields));
            case Shape::rule: return deliverElement(readRule(fields));
            case Shape::rect: return deliverMember(readRect(fields));
            case Shape::signature: return deliverMember(readSignature(fields));
            default: return;
            }
        } catch (JsonDecodeError& fault) {
            // Leaves the faulty object's frame, as no deliver function did so for it, and the
            // fault goes to the parent in place of the record.
            depth = frame;
            deliver(std::move(fault));
        }
    }

    // An object is read as an element only while its array holds no fault, because nextElement
    // answers null after one. The list therefore still has the vector type that std::get asks for.
    template <typename Record> void deliverElement(Record record) {
        --depth;
        std::get<std::vector<Record>>(frames[depth - 1].list).push_back(std::move(record));
    }

    void deliverMember(DecodedContainer value) {
        --depth;
        deliver(std::move(value));
    }

    /** Hands what the frame just left read (or its fault) to the frame now on top. */
    void deliver(DecodedContainer value) {
        Frame& parent = frames[depth - 1];
        if (isObject(parent.shape)) {
            // A member takes a fault like any other content. It surfaces when the parent object
            // closes and its read function gets to this field.
            parent.members[std::size_t(parent.member)].container = std::move(value);
            return;
        }
        // Only a fault reaches an array this way; it keeps its first.
        if (!std::holds_alternative<JsonDecodeError>(parent.list))
            parent.list = std::move(value);
    }
};

StatesDecoder::StatesDecoder() : m_reading(std::make_unique<Reading>()) {}
// Defined here, where Reading is complete, because the unique_ptr has to delete it.
StatesDecoder::~StatesDecoder() = default;

void StatesDecoder::startObject() {
    m_reading->startContainer(true);
}

void StatesDecoder::endObject() {
    m_reading->endContainer();
}

void StatesDecoder::startArray() {
    m_reading->startContainer(false);
}

void StatesDecoder::endArray() {
    m_reading->endContainer();
}

void StatesDecoder::key(std::string_view name) {
    m_reading->key(name);
}

void StatesDecoder::string(QString text) {
    m_reading->string(std::move(text));
}

void StatesDecoder::number(double value) {
    m_reading->scalar(JsonMember::Kind::number, value, false);
}

void StatesDecoder::boolean(bool value) {
    m_reading->scalar(JsonMember::Kind::boolean, 0, value);
}

void StatesDecoder::null() {
    m_reading->scalar(JsonMember::Kind::null, 0, false);
}

// Leaves error untouched on success. The workspaces are moved out, so the call is good for one
// use.
std::optional<std::vector<WorkspaceState>> StatesDecoder::result(QString* error) {
    QString fault;
    // Tested first, because a skipped root object leaves the stored result empty and without a
    // message.
    if (!m_reading->rootIsArray)
        fault = QStringLiteral("expected an array of workspaces");
    else if (const auto* decodeError = std::get_if<JsonDecodeError>(&m_reading->result))
        fault = decodeError->message;
    else if (auto* states = std::get_if<std::vector<WorkspaceState>>(&m_reading->result))
        return std::move(*states);
    if (error)
        *error = fault;
    return std::nullopt;
}

} // namespace pellory
