// Asserts that an action raises the engine's exception with an exact message.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "Exception.h"

namespace qx::test {

inline void ExpectFailure(const std::function<void()>& action, const char* message) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected \"" << message << '"';
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

}  // namespace qx::test
