/*
 * Computes hashes of the model records by threading one seed through their fields, so that each
 * result becomes the seed of the next step. Nested records are hashed by their own overloads here,
 * which qHashMulti and qHashRange find through the argument's namespace. Equal records must give
 * equal hashes, so a field that equality ignores must not be added. The results depend on the seed
 * and on Qt's hash functions, and are not meant to be stored.
 */
#include "model/RecordHash.h"

#include <QDateTime>
#include <QUuid>

namespace pellory {

namespace {

// An absent value and a present one must differ even when the present value hashes to the seed.
template <typename T> size_t hashOptional(const std::optional<T>& value, size_t seed) noexcept {
    // An absent preferredDisplayID mixes in false, while a present 0 mixes in true and then 0,
    // which keeps the two apart.
    return value ? qHashMulti(seed, true, *value) : ::qHash(false, seed);
}

// Element order matters, as it does for equality.
template <typename T> size_t hashSequence(const T& sequence, size_t seed) noexcept {
    // The length goes in before the elements, so where one list ends and the next begins also
    // affects the result when several are chained.
    return qHashRange(sequence.begin(), sequence.end(), ::qHash(sequence.size(), seed));
}

} // namespace

size_t qHash(AutomationTriggerKind kind, size_t seed) noexcept {
    // The leading colons are needed: the overloads in this namespace hide Qt's global ones, and a
    // plain int brings no namespace of its own to search.
    return ::qHash(static_cast<int>(kind), seed);
}

size_t qHash(RestoreBehavior behavior, size_t seed) noexcept {
    return ::qHash(static_cast<int>(behavior), seed);
}

size_t qHash(const RectCodable& rect, size_t seed) noexcept {
    return qHashMulti(seed, rect.x, rect.y, rect.width, rect.height);
}

size_t qHash(const LaunchTarget& target, size_t seed) noexcept {
    // Every field of the record takes part, in step with its defaulted equality.
    seed = qHashMulti(seed, target.id, target.bundleIdentifier, target.appName);
    seed = hashSequence(target.urls, seed);
    return hashOptional(target.preferredDisplayID, seed);
}

size_t qHash(const WindowSnapshot& window, size_t seed) noexcept {
    seed = qHashMulti(seed, window.id, window.bundleIdentifier, window.appName, window.title, window.frame,
                      window.order);
    return hashOptional(window.displayID, seed);
}

size_t qHash(const DisplayDescriptor& display, size_t seed) noexcept {
    // Qt hashes 0.0 and -0.0 alike, as equality of doubles requires, so an origin of -0.0 does no
    // harm.
    return qHashMulti(seed, display.id, display.name, display.width, display.height, display.originX,
                      display.originY, display.isPrimary, display.scaleFactor);
}

size_t qHash(const DisplaySignature& signature, size_t seed) noexcept {
    return hashSequence(signature.displays, ::qHash(signature.summary, seed));
}

size_t qHash(const AutomationRule& rule, size_t seed) noexcept {
    return qHashMulti(seed, rule.id, rule.kind, rule.isEnabled, rule.behavior);
}

size_t qHash(const WorkspaceState& state, size_t seed) noexcept {
    // updatedAt is included, so two states that differ in nothing but that time generally hash
    // differently. A state used as a key in a hash container must not change while it is there, or
    // lookups will miss it.
    seed = qHashMulti(seed, state.id, state.name, state.icon, state.accentHex, state.createdAt,
                      state.updatedAt, state.displaySignature, state.notes);
    seed = hashSequence(state.launches, seed);
    seed = hashSequence(state.closedBundleIdentifiers, seed);
    seed = hashSequence(state.windows, seed);
    seed = hashOptional(state.shortcutNumber, seed);
    return hashSequence(state.automationRules, seed);
}

size_t qHash(const AppSettings& settings, size_t seed) noexcept {
    return ::qHash(settings.automationEnabled, seed);
}

} // namespace pellory
