#pragma once

#include "platform/LoginItem.h"

#include <vector>

namespace pellory::test {

/** Login item whose state and failures the test sets; records each call ("enable"/"disable"). */
class FakeLoginItem : public LoginItem {
public:
    bool enabled = false;
    std::optional<QString> failure; ///< when set, enable()/disable() fail with this text
    std::vector<QString> calls;

    bool isEnabled() override { return enabled; }
    std::optional<QString> enable() override { return apply(true, QStringLiteral("enable")); }
    std::optional<QString> disable() override { return apply(false, QStringLiteral("disable")); }

private:
    std::optional<QString> apply(bool value, const QString& call) {
        calls.push_back(call);
        if (failure)
            return failure;
        enabled = value;
        return std::nullopt;
    }
};

} // namespace pellory::test
