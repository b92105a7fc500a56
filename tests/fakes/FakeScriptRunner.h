#pragma once

#include "platform/ScriptRunner.h"

#include <QStringList>
#include <functional>

namespace pellory::test {

/** Records every script; answers through `answer` (nullopt when unset). */
class FakeScriptRunner : public ScriptRunner {
public:
    std::function<std::optional<QString>(const QString&)> answer;
    QStringList scripts;

    std::optional<QString> run(const QString& source) override {
        scripts.push_back(source);
        return answer ? answer(source) : std::nullopt;
    }
};

} // namespace pellory::test
