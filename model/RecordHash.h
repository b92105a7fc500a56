#pragma once

#include "model/AppSettings.h"
#include "model/AutomationRule.h"
#include "model/DisplayDescriptor.h"
#include "model/DisplaySignature.h"
#include "model/LaunchTarget.h"
#include "model/RectCodable.h"
#include "model/WindowSnapshot.h"
#include "model/WorkspaceState.h"

#include <QHashFunctions>

/**
 * Hashes over the same fields the records compare, so equal values hash
 * equally (QHash, QSet). Found by argument-dependent lookup.
 */
namespace pellory {

size_t qHash(AutomationTriggerKind kind, size_t seed = 0) noexcept;
size_t qHash(RestoreBehavior behavior, size_t seed = 0) noexcept;
size_t qHash(const RectCodable& rect, size_t seed = 0) noexcept;
size_t qHash(const LaunchTarget& target, size_t seed = 0) noexcept;
size_t qHash(const WindowSnapshot& window, size_t seed = 0) noexcept;
size_t qHash(const DisplayDescriptor& display, size_t seed = 0) noexcept;
size_t qHash(const DisplaySignature& signature, size_t seed = 0) noexcept;
size_t qHash(const AutomationRule& rule, size_t seed = 0) noexcept;
size_t qHash(const WorkspaceState& state, size_t seed = 0) noexcept;
size_t qHash(const AppSettings& settings, size_t seed = 0) noexcept;

} // namespace pellory
