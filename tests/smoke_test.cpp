#include "support/engine_fixture.h"
#include "support/engine_process.h"

using namespace velmor_test;

TEST(Smoke, StartsAndQuits) {
    auto r = run_script("isready\nquit\n");
    EXPECT_EQ(r.output, "\n\t Velmor 0.5.1 \n\nreadyok\nBye\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(EngineTest, InProcessCommand) { EXPECT_EQ(run_command("isready"), "readyok\n"); }
