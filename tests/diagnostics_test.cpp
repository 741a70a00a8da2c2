// The console commands, through the real binary. Their exact prints in the
// start position and a few set-ups are in tests/transcripts/diagnostics.*.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/engine_session.h"

using namespace velmor_test;

namespace {

class Diagnostics : public EngineSession {
protected:
    // A search of go with the given arguments, waited for to its bestmove line.
    std::string go(const std::string& args) {
        EXPECT_TRUE(e.send_and_wait_line("go " + args, "bestmove")) << e.recent();
        return e.recent();
    }
};

const std::regex console_line(R"(^ *(\d+)  +-?\d+    +\d+  +(\d+)    ([a-h][1-8][a-h][1-8][nbrq]? )*$)");
const std::regex stats_time(R"(^Time: \d+\.\d{3}  Nodes: (\d+)  Nps: \d+ $)");
const std::regex stats_check(R"(^check \d+  prom \d+  p7 \d+  single \d+  mt \d+  kt 0 simple \d+ $)");
const std::regex stats_hist(R"(^max hist: \d+  iid_cnt: \d+$)");

TEST_F(Diagnostics, EverySixteenWordsIsDispatchedInAnyLetterCase) {
    go("depth 1");  // keeps hint, think and bench to one iteration
    struct word_case {
        const char* line;
        const char* begins;  // what the answer starts with
    } cases[] = {
        {"BOARD", "The Board ...\n"},
        {"Lists", "Next List ...\n"},
        {"EvAl", ""},
        {"HINT", "  1 "},
        {"Think", "  1 "},
        {"PERFT", "perft: no depth from 0 to 50 given, counting depth 0\nperft for depth 0\n"},
        {"ATTACKS", "white attacks\n"},
        {"Hung", "hung value: 0\n"},
        {"MOVES", "h2h3 \n"},
        {"Evasions", "generating evasions ... \n"},
        {"CAPTURES", "generating captures ... \n"},
        // with nothing after the word the argument text is the word itself
        {"MOVE", "illegal move: MOVE\n"},
        {"UNDO", "undo: no move to take back\n"},
        {"TEST", ""},
        {"Bench", "position   rnbqkbnr/"},
        {"SETBOARD", "FEN error \n"},
    };
    for (const word_case& c : cases) {
        std::string said = e.ask(std::string(c.line) + "\n");
        EXPECT_TRUE(starts_with(said, c.begins)) << c.line << " said:\n" << said;
        EXPECT_EQ(said.find("illegal command"), std::string::npos) << c.line;
        if (!*c.begins) {
            EXPECT_EQ(said, "") << c.line;
        }
    }
}

TEST_F(Diagnostics, UndoTakesBackOnlyMovesMadeAtTheCommandLevel) {
    const std::string start_board = e.ask("board\n");
    const std::string refused = "undo: no move to take back\n";
    EXPECT_EQ(e.ask("undo\n"), refused);
    // commands that leave the records of the made move alone
    for (const char* between : {"board", "lists", "moves", "captures", "attacks", "hung", "test", "isready", "xyzzy",
                                "perft 51", "setoption name Hash value 4"}) {
        std::string said = e.ask(std::string("move e2e4\n") + between + "\nundo\n");
        EXPECT_NE(said.find("unmaking move: 0x401434\n"), std::string::npos) << between << ":\n" << said;
        EXPECT_EQ(e.ask("board\n"), start_board) << between;
    }
    // commands that reuse the records or set up a position
    const std::vector<std::string> resetting = {
        "position startpos",
        "position startpos moves e2e4",
        std::string("setboard ") + bench_positions[0],
        "perft 1",
        "perft 0",
        "eval",
        "evasions",
        "think 0",
        "go depth 1",
        "bench",
    };
    for (const std::string& between : resetting) {
        SCOPED_TRACE(between);
        e.ask("position startpos\nmove e2e4\n");
        // a search may poll the input: let it end before the next line
        if (starts_with(between, "go")) {
            ASSERT_TRUE(e.send_and_wait_line(between, "bestmove"));
        } else if (starts_with(between, "think")) {
            ASSERT_TRUE(e.send_and_wait_line(between, "max hist: "));
        } else {
            e.ask(between + "\n");
        }
        EXPECT_EQ(e.ask("undo\n"), refused);
    }
}

TEST_F(Diagnostics, MoveAndUndoTakeOneRecordEach) {
    std::string start_board = e.ask("board\n");
    EXPECT_EQ(e.ask("move g1f3\nmove g8f6\nb1c3\nb8c6\n"), "");
    EXPECT_EQ(e.ask("undo\nundo\nundo\nundo\nundo\n"),
              "unmaking move: 0x7152\nunmaking move: 0x122\nunmaking move: 0x7655\nunmaking move: 0x625\n"
              "undo: no move to take back\n");
    EXPECT_EQ(e.ask("board\n"), start_board);
    EXPECT_EQ(e.ask("move e2e5\nmove\n"), "illegal move: e2e5\nillegal move: move\n");
}

TEST_F(Diagnostics, ThinkZeroStopsAtTheFirstPoll) {
    for (const char* line : {"think 0", "think -5", "think"}) {
        SCOPED_TRACE(line);
        ASSERT_TRUE(e.send_and_wait_line(line, "max hist: "));
        std::vector<std::string> lines = lines_of(e.recent());
        ASSERT_GE(lines.size(), 4u);
        std::smatch last, time;
        const std::string& final_line = lines[lines.size() - 4];
        ASSERT_TRUE(std::regex_match(final_line, last, console_line)) << final_line;
        ASSERT_TRUE(std::regex_match(lines[lines.size() - 3], time, stats_time)) << lines[lines.size() - 3];
        // the search polls first after 8192 nodes, and then the clock has run out
        EXPECT_EQ(last[2], "8192");
        EXPECT_EQ(time[1], "8192");
        EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], stats_check)) << lines[lines.size() - 2];
        EXPECT_TRUE(std::regex_match(lines.back(), stats_hist)) << lines.back();
        EXPECT_EQ(e.recent().find("bestmove"), std::string::npos);
        EXPECT_EQ(e.ask(""), "");
    }
}

// The engine guarantees five seconds from the moment it reads the command,
// on its own millisecond clock: what the test measures from its write, give
// or take the rounding of two clocks (10 ms). The time it prints is counted
// from a later start and can come out just under five.
TEST_F(Diagnostics, HintThinksForFiveSecondsWithConsoleLines) {
    // hint ends by the clock; the deadline here only bounds a hang
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(e.send_and_wait_line("hint", "max hist: ", 60000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    std::vector<std::string> lines = lines_of(e.recent());
    int iterations = 0;
    for (const std::string& l : lines)
        if (std::regex_match(l, console_line)) iterations++;
    EXPECT_GT(iterations, 0);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 3], stats_time)) << lines[lines.size() - 3];
    EXPECT_GE(took.count(), 5000 - 10) << "a hint thinks five seconds";
    std::smatch t;
    ASSERT_TRUE(std::regex_match(lines[lines.size() - 3], t, std::regex(R"(^Time: (\d+)\.(\d{3}) .*)")));
    EXPECT_LE(std::stoi(t[1]) * 1000 + std::stoi(t[2]), took.count() + 10) << "more than the hint took";
    EXPECT_EQ(e.recent().find("bestmove"), std::string::npos);
    EXPECT_EQ(e.ask(""), "");
}

// Depth 3 from an earlier go: every position completes iterations 1 to 3.
TEST_F(Diagnostics, BenchAtDepthThree) {
    go("depth 3");
    ASSERT_TRUE(e.send_and_wait_line("bench", "  nps: ", 120000));
    std::vector<std::string> lines = lines_of(e.recent());
    size_t i = 0;
    long long nps_sum = 0;
    for (const char* fen : bench_positions) {
        ASSERT_LT(i, lines.size());
        ASSERT_EQ(lines[i++], std::string("position   ") + fen);
        // new best moves of iteration 3, then the final line of iteration 3
        int iteration_lines = 0;
        for (std::smatch m; i < lines.size() && std::regex_match(lines[i], m, console_line); i++) {
            EXPECT_EQ(m[1], "3") << lines[i];
            iteration_lines++;
        }
        EXPECT_GE(iteration_lines, 1) << fen;
        std::smatch t;
        ASSERT_TRUE(i < lines.size() && std::regex_match(lines[i], t, stats_time)) << fen;
        nps_sum += std::stoll(t[1]) / 10;
        ASSERT_TRUE(++i < lines.size() && std::regex_match(lines[i], stats_check)) << fen;
        ASSERT_TRUE(++i < lines.size() && std::regex_match(lines[i], stats_hist)) << fen;
        i++;
    }
    ASSERT_EQ(lines.size(), i + 3);
    EXPECT_EQ(lines[i], "Averages: ");
    EXPECT_EQ(lines[i + 1], "  depth: 4.00 ");
    // the speed counts each position's nodes over the nominal ten seconds
    EXPECT_EQ(lines[i + 2], "  nps: " + std::to_string(nps_sum / 10) + " ");
    // the last position stays set up
    std::string after = e.ask("board\n");
    EXPECT_EQ(after, e.ask(std::string("setboard ") + bench_positions[9] + "\nboard\n"));
}

TEST_F(Diagnostics, BenchInUciModePrintsNoStatistics) {
    e.ask("uci\n");
    go("depth 2");
    ASSERT_TRUE(e.send_and_wait_line("bench", "  nps: ", 120000));
    std::vector<std::string> lines = lines_of(e.recent());
    ASSERT_EQ(lines.size() >= 3 ? lines[lines.size() - 3] : "", "Averages: ");
    EXPECT_EQ(lines[lines.size() - 2], "  depth: 3.00 ");
    int positions = 0;
    for (size_t i = 0; i + 3 < lines.size(); i++) {
        if (starts_with(lines[i], "position   ")) {
            EXPECT_EQ(lines[i], std::string("position   ") + bench_positions[positions]);
            positions++;
        } else {
            EXPECT_TRUE(
                std::regex_match(lines[i], std::regex(R"(^info depth 2 score cp -?\d+ time \d+ nodes \d+ pv .*)")))
                << lines[i];
        }
    }
    EXPECT_EQ(positions, 10);
    EXPECT_EQ(e.ask(""), "");
}

}  // namespace
