#pragma once

#include "model/RecordFields.h"
#include "model/WorkspaceState.h"

#include <QString>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace pellory {

/**
 * Reads the workspaces of a states.json document from the document's parse
 * events, in document order, into the records as they come: no tree of JSON
 * values is built, and a large list costs the records and little more.
 *
 * Every field is checked as it is read. A fault is not reported at once: each
 * record is checked in its own field order once it is complete, so that a
 * document with several faults is refused for the same one whatever order its
 * members have. A member given twice counts with its last value, as Qt's
 * reader keeps it. The events must form one well-formed JSON document.
 */
class StatesDecoder {
public:
    StatesDecoder();
    ~StatesDecoder();
    StatesDecoder(const StatesDecoder&) = delete;
    StatesDecoder& operator=(const StatesDecoder&) = delete;

    void startObject();
    void endObject();
    void startArray();
    void endArray();
    /** An object's member name, UTF-8. */
    void key(std::string_view name);
    void string(QString text);
    void number(double value);
    void boolean(bool value);
    void null();

    /** After the document's last event: every workspace, or nullopt with the first fault in `error`. */
    std::optional<std::vector<WorkspaceState>> result(QString* error);

private:
    struct Reading;
    std::unique_ptr<Reading> m_reading;
};

} // namespace pellory
