#pragma once

#include "platform/ScriptRunner.h"

#include <QStringList>
#include <functional>

namespace pellory::test {

/** Records every script; answers through `outcome` when set, else through `answer` (nullopt when unset). */
class FakeScriptRunner : public ScriptRunner {
public:
    std::function<std::optional<QString>(const QString&)> answer;
    std::function<ScriptOutcome(const QString&)> outcome;
    QStringList scripts;

    std::optional<QString> run(const QString& source) override { return runWithOutcome(source).answer; }
    ScriptOutcome runWithOutcome(const QString& source) override {
        scripts.push_back(source);
        if (outcome)
            return outcome(source);
        return {answer ? answer(source) : std::nullopt, {}, {}, false};
    }
};

} // namespace pellory::test
