// In-process test helpers: a started engine, reset to its start-up state
// for every test, and capture of what a command prints.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"
#include "support/engine_state.h"
#include "support/text.h"

namespace velmor_test {

inline void start_engine() {
    static bool started = false;
    quiet_stdin();
    if (!started) {
        init_engine();
        started = true;
    }
}

// Runs fn and returns everything it printed on standard output.
template <class F>
std::string capture_stdout(F&& fn) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Dispatches one command line as the command loop would.
inline std::string run_command(const std::string& line) {
    return capture_stdout([&] {
        snprintf(input_line, sizeof input_line, "%s", line.c_str());
        dispatch_command(input_line);
    });
}

// Sets up a FEN at ply 0 with fresh per-ply state, as a new search would see it.
inline void set_position(const char* fen) {
    start_engine();
    ply = 0;
    ply_info[0].moves_start = 0;
    setup_fen(fen);
    ply_info[0].material = compute_material();
}

// The generated move that text names at the current ply; a text that names
// none fails the test and gives 0.
inline int move_named(const char* text) {
    const int m = parse_move(text);
    EXPECT_NE(m, 0) << "no move " << text;
    return m;
}

inline void play(const char* text) {
    if (const int m = move_named(text)) make_move(m);
}

// Plays the blank-separated moves in turn.
inline void play_all(const std::string& moves) {
    for (const std::string& w : words(moves)) play(w.c_str());
}

// perft from the current position and ply, as the command runs it: every
// legal node of every level. The attack tables are spoilt first: perft must
// build its own, whatever an earlier search left there.
inline int64_t perft_nodes(int depth) {
    memset(attack_store, 0xff, sizeof attack_store);
    return perft(depth);
}

// Leaf count at exactly depth, the figure public perft tables give.
inline int64_t leaves_below(int depth) {
    if (depth <= 0) return 1;
    return perft_nodes(depth) - (depth > 1 ? perft_nodes(depth - 1) : 0);
}

// Every test starts from the state of a freshly started engine.
class EngineTest : public testing::Test {
protected:
    void SetUp() override {
        start_engine();
        reset_engine();
    }
};

}  // namespace velmor_test
