#pragma once

#include "app/channel/CommandProtocol.h"

#include <QString>
#include <chrono>
#include <optional>
#include <variant>

namespace pellory {

/** Talks to the running instance over its command socket; no event loop needed. */
namespace CommandClient {

/** Nobody listens on the socket: no instance runs (or it is just starting). */
struct NoInstance {};
/** An instance took the request but the exchange failed; the text says why. */
struct Broken {
    QString reason;
};

using Result = std::variant<CommandProtocol::Reply, NoInstance, Broken>;

/**
 * Sends one request and waits up to `replyTimeout` for the reply. Once the
 * request went out, a failure is Broken, never NoInstance, so that a caller
 * never runs the same command a second time. An instance that does not take
 * the connection and the request within `connectTimeout` (its queue full, its
 * loop stuck) is Broken as well.
 */
Result send(const QString& socketPath, const CommandProtocol::Request& request,
            std::chrono::milliseconds replyTimeout,
            std::chrono::milliseconds connectTimeout = std::chrono::seconds(5));

} // namespace CommandClient

} // namespace pellory
