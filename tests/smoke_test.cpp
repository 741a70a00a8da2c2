#include "support/engine_fixture.h"
#include "support/engine_session.h"

using namespace velmor_test;

using Smoke = EngineTest;

TEST_F(Smoke, StartsAndQuits) {
    auto r = run_script("isready\nquit\n");
    EXPECT_EQ(r.output, banner + "readyok\nBye\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Smoke, InProcessCommand) { EXPECT_EQ(run_command("isready"), "readyok\n"); }
