/*
 * Checks the isready reply in a script ending with quit, then as a lone command.
 */
#include "support/engine_fixture.h"
#include "support/engine_session.h"

using namespace velmor_test;

TEST(Smoke, StartsAndQuits) {
    auto r = run_script("isready\nquit\n");
    // Compares the whole output, so any extra line fails.
    EXPECT_EQ(r.output, banner + "readyok\nBye\n");
    EXPECT_EQ(r.status, 0);
}

TEST_F(EngineTest, InProcessCommand) { EXPECT_EQ(run_command("isready"), "readyok\n"); }
