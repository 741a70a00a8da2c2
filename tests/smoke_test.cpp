#include <gtest/gtest.h>
#include "position/position.h"
TEST(Smoke, Init) { init_engine(); EXPECT_TRUE(position_is_ok()); }
