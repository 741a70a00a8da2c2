// When a search stops, with the clock and the input in the test's hands: a
// host whose clock moves only when the test says, and whose input is a
// script of lines, each delivered at a chosen poll. Node counts are the
// same on every run, so each case is exact.
#include <deque>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace velmor_test;

namespace {

const char* const middle_game = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

struct scripted_line {
    int poll;        // delivered at this poll (the first is 1)
    uint32_t clock;  // the clock from then on
    std::string text;
};

uint32_t fake_ms;
int polls;
std::deque<scripted_line> script;
std::vector<std::string> other_lines;
std::string current;
int64_t nodes_at_last_line;

uint32_t fake_clock() { return fake_ms; }
bool fake_waiting(int timeout_ms) {
    if (timeout_ms == 0) polls++;  // a search's poll; the wait after it blocks
    if (script.empty()) return false;
    if (timeout_ms != 0 || script.front().poll <= polls) {
        fake_ms = script.front().clock;
        return true;
    }
    return false;
}
const char* fake_next_line() {
    current = script.front().text;
    script.pop_front();
    nodes_at_last_line = nodes;
    return current.c_str();
}
void fake_other_line(const char* line) { other_lines.push_back(line); }

class SearchControl : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        attach_search_host({fake_clock, fake_waiting, fake_next_line, fake_other_line});
        fake_ms = 1000;
        polls = 0;
        script.clear();
        other_lines.clear();
        nodes_at_last_line = -1;
        set_position(middle_game);
    }
    void TearDown() override { attach_search_input(); }

    // A Full UCI-like timed search: a soft deadline 300 ms from now, a hard
    // one far away, nothing printed.
    static search_request timed(bool ponder) {
        search_request r;
        r.uci_output = true;
        r.timed = true;
        r.soft = true;
        r.soft_deadline = fake_ms + 300;
        r.hard_deadline = fake_ms + 1000000;
        r.ponder = ponder;
        if (ponder) r.hit_hard_ms = 1000000;
        r.steer_polls = true;
        return r;
    }
    static search_result run(const search_request& r) {
        search_result res;
        capture_stdout([&] { res = run_search(r); });
        return res;
    }
};

}  // namespace

// Pondering for "two seconds" (the clock jumps past the soft deadline at the
// ponderhit): the search ends at the next poll, its move settled, instead of
// going on to the end of the iteration as a search that was never pondered.
TEST_F(SearchControl, APonderHitPastTheSoftDeadlineEndsAtOnce) {
    script = {{30, fake_ms + 2000, "ponderhit"}};
    const search_result hit = run(timed(true));
    ASSERT_GE(nodes_at_last_line, 0) << "the ponderhit was never read";
    EXPECT_LE(hit.nodes - nodes_at_last_line, poll_mask + 1) << "searched on after the hit";
    EXPECT_NE(hit.best, 0);

    // the same clock jump in a search of our own move: no new iteration,
    // but the one under way is finished
    reset_engine();
    set_position(middle_game);
    polls = 0;
    nodes_at_last_line = -1;
    script = {{30, fake_ms + 2000, "isready"}};
    const search_result fresh = run(timed(false));
    ASSERT_GE(nodes_at_last_line, 0);
    EXPECT_GT(fresh.nodes - nodes_at_last_line, 4 * (poll_mask + 1));
    EXPECT_EQ(other_lines, (std::vector<std::string>{"isready"}));
}

// A hit before the soft deadline searches on; once the deadline passes, it
// ends inside the iteration; a hit search has its hard deadline from the hit.
TEST_F(SearchControl, APonderHitBeforeTheSoftDeadlineSearchesOnUntilIt) {
    const uint32_t start = fake_ms;
    script = {{10, start + 100, "ponderhit"}, {70, start + 400, "isready"}};
    const search_result r = run(timed(true));
    ASSERT_TRUE(script.empty());
    EXPECT_LE(r.nodes - nodes_at_last_line, poll_mask + 1);
    EXPECT_EQ(current_request().hard_deadline, start + 100 + 1000000);
}

// Without a hit the clock never ends a ponder search; stop does, and the
// lines the search does not act on go to the engine in order.
TEST_F(SearchControl, StopEndsAPonderSearchThatWasNeverHit) {
    script = {{5, fake_ms + 5000000, "isready"}, {8, fake_ms + 5000000, "go"}, {12, fake_ms + 5000000, "stop"}};
    const search_result r = run(timed(true));
    EXPECT_TRUE(script.empty());
    EXPECT_FALSE(r.quit);
    EXPECT_EQ(other_lines, (std::vector<std::string>{"isready", "go"}));
    EXPECT_EQ(search_flags, 0);
}

// quit stops the search and is reported, not acted on, by the search: the
// engine answers first.
TEST_F(SearchControl, QuitEndsTheSearchAndIsReported) {
    script = {{3, fake_ms, "quit"}};
    search_request r = timed(false);
    r.infinite = true;
    const search_result res = run(r);
    EXPECT_TRUE(res.quit);
    EXPECT_LE(res.nodes - nodes_at_last_line, 1);
}

// A node limit ends the search on that count exactly, whatever the clock's
// polls would have been, and a level's nodes do the same when fewer.
TEST_F(SearchControl, NodeLimitsEndOnTheirCount) {
    for (int64_t limit : {1, 2, 100, 8191, 8192, 8193, 50000}) {
        search_request r = timed(false);
        r.nodes = limit;
        EXPECT_EQ(run(r).nodes, limit) << limit;
        r.nodes = 0;
        r.level.nodes = limit;
        EXPECT_EQ(run(r).nodes, limit) << "level " << limit;
        r.nodes = limit + 10;
        EXPECT_EQ(run(r).nodes, limit) << "level under the limit " << limit;
    }
}
