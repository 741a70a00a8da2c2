// A fresh engine process per test, its banner already read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/engine_process.h"

namespace velmor_test {

// VELMOR_VERSION is the line of VERSION, as the engine has it.
inline const std::string banner = "\n\t Velmor " VELMOR_VERSION " \n\n";

class EngineSession : public testing::Test {
protected:
    engine_process e;
    void SetUp() override {
        ASSERT_TRUE(e.running());
        ASSERT_EQ(e.ask(""), banner);
    }
};

}  // namespace velmor_test
