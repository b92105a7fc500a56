#pragma once

#include <gtest/gtest.h>
#include <string>

namespace pellory::test {

/** Names a parameterised test after its case's `name`. */
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
        return param.param.name;
    }
};

} // namespace pellory::test
