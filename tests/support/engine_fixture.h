// In-process test helpers: a started engine, a stdin that never becomes
// ready (a search polls standard input and ends the program at its end),
// and capture of what a command prints.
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

namespace velmor_test {

// Replaces standard input by the read end of a pipe whose write end stays
// open: never readable, never at its end.
inline void quiet_stdin() {
    static bool done = false;
    if (done) return;
    int fds[2];
    if (pipe(fds) == 0) {
        dup2(fds[0], 0);
        close(fds[0]);  // fds[1] is kept open on purpose
    }
    done = true;
}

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

// The blank-separated words of a line.
inline std::vector<std::string> words(const char* line) {
    std::vector<std::string> out;
    std::string w;
    for (const char* p = line;; p++) {
        if (*p == ' ' || *p == '\0') {
            if (!w.empty()) out.push_back(w);
            w.clear();
            if (!*p) break;
        } else {
            w += *p;
        }
    }
    return out;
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

class EngineTest : public testing::Test {
protected:
    void SetUp() override { start_engine(); }
};

}  // namespace velmor_test
