// The search through the real binary: tactics it must solve, the protocol
// around a running search, the reported variation and ponder move, and the
// node-count signature of a fixed set of searches.
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/engine_process.h"
#include "support/info_line.h"

using namespace velmor_test;

namespace {

const char* const big_clock = " wtime 100000000 btime 100000000";

struct search_output {
    std::vector<info_line> infos;    // the "info depth" lines, in order
    std::vector<std::string> other;  // every other line before bestmove
    std::string bestmove_line;
    std::string best, ponder;
};

// Splits the output of one search; fails the test on a line of unknown form.
search_output parse_search(const std::string& text) {
    search_output r;
    static const std::regex best_re("bestmove ([a-h][1-8][a-h][1-8][nbrq]?) (?:ponder ([a-h][1-8][a-h][1-8][nbrq]?))?");
    for (const std::string& line : lines_of(text)) {
        info_line info;
        std::smatch m;
        if (line.rfind("info depth ", 0) == 0) {
            EXPECT_TRUE(parse_info(line, info) && !info.multipv) << "malformed: [" << line << "]";
            r.infos.push_back(info);
        } else if (line.rfind("bestmove", 0) == 0) {
            EXPECT_TRUE(std::regex_match(line, m, best_re)) << "malformed: [" << line << "]";
            r.bestmove_line = line;
            r.best = m[1];
            r.ponder = m[2];
            break;
        } else {
            r.other.push_back(line);
        }
    }
    return r;
}

// Plays the moves in-process after "position <position>" and answers
// whether every one of them is legal in turn.
bool line_is_legal(const std::string& setup, const std::vector<std::string>& moves, std::string* why = nullptr) {
    start_engine();
    std::string out = run_command("position " + setup);
    if (!out.empty()) {
        if (why) *why = "position refused: " + out;
        return false;
    }
    ply = 0;
    ply_info[0].moves_start = 0;
    for (const std::string& text : moves) {
        if (ply >= max_search_ply) return true;
        const int m = parse_move(text.c_str());
        if (m && is_legal(m)) {
            make_move(m);
        } else {
            if (why) *why = text + " is not legal";
            return false;
        }
    }
    return true;
}

std::string joined(const std::vector<std::string>& moves) {
    std::string s;
    for (const std::string& w : moves) s += w + " ";
    return s;
}

// Every reported variation is a legal line from the root, the best move is
// legal, the ponder move is legal after it, and the last report agrees.
void expect_consistent(const std::string& setup, const search_output& r) {
    ASSERT_FALSE(r.bestmove_line.empty()) << "no bestmove";
    std::string why;
    for (const info_line& info : r.infos)
        EXPECT_TRUE(line_is_legal(setup, info.pv, &why))
            << "depth " << info.depth << " pv " << joined(info.pv) << ": " << why;
    std::vector<std::string> played{r.best};
    if (!r.ponder.empty()) played.push_back(r.ponder);
    EXPECT_TRUE(line_is_legal(setup, played, &why)) << r.bestmove_line << ": " << why;
    if (!r.infos.empty() && !r.infos.back().pv.empty()) {
        const std::vector<std::string>& pv = r.infos.back().pv;
        EXPECT_EQ(pv[0], r.best);
        EXPECT_EQ(pv.size() > 1 ? pv[1] : "", r.ponder) << "last pv " << joined(pv);
    }
}

// Sends "position <setup>" and "go <go_args>", marked between the two so
// that recent() holds what the search prints.
void start_search(engine_process& e, const std::string& setup, const std::string& go_args) {
    e.send("position " + setup);
    e.mark();
    e.send("go " + go_args);
}

// Starts a search, waits for the bestmove line and returns what the search
// printed (nothing may be sent while it runs: the search would read it as
// input).
search_output run_search(engine_process& e, const std::string& setup, const std::string& go_args,
                         int timeout_ms = 30000) {
    start_search(e, setup, go_args);
    EXPECT_TRUE(e.wait_line("bestmove", timeout_ms)) << "no bestmove for go " << go_args << " from " << setup << "\n"
                                                     << e.recent();
    return parse_search(e.recent());
}

engine_process& uci_engine(engine_process& e) {
    EXPECT_TRUE(e.send_and_wait("uci", "uciok\n"));
    return e;
}

// Starts go infinite from the start position and waits until it is well under way.
bool start_infinite(engine_process& e) {
    uci_engine(e);
    start_search(e, "startpos", "infinite");
    return e.read_until_contains("info depth 4 ", 20000);
}

}  // namespace

// ---- tactics ----

struct tactic_case {
    const char* name;
    const char* fen;
    std::vector<std::string> best;  // any of these
    bool mate;
    int score;
};
void PrintTo(const tactic_case& c, std::ostream* os) { *os << c.name; }

class Tactics : public testing::TestWithParam<tactic_case> {};

TEST_P(Tactics, FindsTheMoveAndTheScore) {
    const tactic_case& c = GetParam();
    engine_process e;
    uci_engine(e);
    const std::string setup = std::string("fen ") + c.fen;
    search_output r = run_search(e, setup, std::string("depth 5") + big_clock);
    ASSERT_FALSE(r.infos.empty());
    const info_line& last = r.infos.back();
    EXPECT_EQ(last.depth, 5);
    EXPECT_EQ(last.mate, c.mate);
    EXPECT_EQ(last.score, c.score);
    EXPECT_NE(std::find(c.best.begin(), c.best.end(), r.best), c.best.end()) << r.bestmove_line;
    expect_consistent(setup, r);
}

INSTANTIATE_TEST_SUITE_P(
    SearchProtocol, Tactics,
    testing::Values(
        tactic_case{"BackRank", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"a1a8"}, true, 1},
        tactic_case{
            "ScholarsMate", "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4", {"f3f7"}, true, 1},
        tactic_case{"FoolsMate", "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", {"d8h4"}, true, 1},
        tactic_case{"Smothered", "6rk/6pp/7N/8/8/8/8/6K1 w - - 0 1", {"h6f7"}, true, 1},
        tactic_case{"BlackBackRank", "6k1/5ppp/8/8/8/8/2q2PPP/1R4K1 b - - 0 1", {"c2b1"}, true, 1},
        // queen sacrifice, then the knight mates
        tactic_case{"SacrificeThenSmother", "5r1k/6pp/7N/3Q4/8/8/8/6K1 w - - 0 1", {"d5g8"}, true, 2},
        tactic_case{"SacrificeThenSmotherBlack", "6k1/8/8/8/3q4/7n/6PP/5R1K b - - 0 1", {"d4g1"}, true, 2},
        tactic_case{
            "QueenSacrificeBackRank", "r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", {"d5d8"}, true, 2},
        // double check first
        tactic_case{"DoubleCheckThenSmother", "5rk1/5Npp/8/3Q4/8/8/8/6K1 w - - 0 1", {"f7h6"}, true, 3},
        tactic_case{"DoubleCheckThenSmotherBlack", "6k1/8/8/8/3q4/8/5nPP/5RK1 b - - 0 1", {"f2h3"}, true, 3},
        // lost unless the queen is given away into stalemate
        tactic_case{"SacrificeIntoStalemate", "7k/6pp/8/q1bQ4/8/7p/7P/7K w - - 0 1", {"d5g8", "d5d8"}, false, 0},
        // lost unless the queen checks for ever
        tactic_case{"PerpetualCheck", "6k1/6p1/8/1Q6/8/1r6/q5PP/7K w - - 0 1", {"b5e8", "b5d5"}, false, 0}),
    [](const testing::TestParamInfo<tactic_case>& i) { return std::string(i.param.name); });

// The root has no stalemate test: no legal move scores as mated at ply 0
// (shown as mate 0), every iteration fails low and is searched again, and
// the answer is the empty move.
TEST(SearchProtocol, NoLegalMoveAtTheRoot) {
    for (const char* fen : {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",     // stalemate
                            "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"}) {  // checkmate
        engine_process e;
        uci_engine(e);
        start_search(e, std::string("fen ") + fen, std::string("depth 3") + big_clock);
        ASSERT_TRUE(e.read_until_contains("bestmove a1a1 \n"));
        std::string out = std::regex_replace(e.recent(), std::regex(" time \\d+ "), " time T ");
        EXPECT_EQ(out,
                  "info depth 1 score mate 0 time T nodes 1 pv \n"
                  "info depth 2 score mate 0 time T nodes 3 pv \n"
                  "info depth 3 score mate 0 time T nodes 5 pv \n"
                  "info depth 3 score mate 0 time T nodes 6 pv \n"
                  "info depth 3 score mate 0 time T nodes 6 pv \n"
                  "bestmove a1a1 \n")
            << fen;
    }
}

// ---- protocol around a search ----

TEST(SearchProtocol, FixedDepthSearchReportsEachIteration) {
    engine_process e;
    uci_engine(e);
    const std::string setup = "startpos moves e2e4 e7e5 g1f3";
    search_output r = run_search(e, setup, std::string("depth 3") + big_clock);
    EXPECT_TRUE(r.other.empty()) << r.other[0];
    // iteration 3 once when it completes and once as the final line
    ASSERT_EQ(r.infos.size(), 2u);
    for (const info_line& info : r.infos) {
        EXPECT_EQ(info.depth, 3);
        EXPECT_FALSE(info.mate);
        EXPECT_GE(info.pv.size(), 1u);
        EXPECT_LE(info.pv.size(), 3u);
    }
    EXPECT_EQ(r.infos[0].score, r.infos[1].score);
    EXPECT_EQ(r.infos[0].pv, r.infos[1].pv);
    EXPECT_EQ(r.infos[0].nodes, r.infos[1].nodes);
    expect_consistent(setup, r);
}

TEST(SearchProtocol, InfiniteSearchEndsOnStop) {
    engine_process e;
    uci_engine(e);
    start_search(e, "startpos", "infinite");
    // runs well past the point where a timed search of this clock would stop
    ASSERT_TRUE(e.read_until_contains("info depth 5 ", 20000)) << e.recent();
    EXPECT_EQ(e.recent().find("bestmove"), std::string::npos);
    e.send("stop");
    ASSERT_TRUE(e.wait_line("bestmove")) << e.recent();
    expect_consistent("startpos", parse_search(e.recent()));
    EXPECT_TRUE(e.send_and_wait("isready", "readyok\n"));
}

// A stop that is already waiting is seen by the first poll (at 8192 nodes),
// so the run is deterministic: here the poll falls in the first root move of
// iteration 7, which therefore found nothing new, and the final line and the
// ponder move come from iteration 6.
TEST(SearchProtocol, StopInTheSameWriteAsGo) {
    engine_process e;
    uci_engine(e);
    e.send("position startpos");
    e.mark();
    e.write_raw("go infinite\nstop\n");
    ASSERT_TRUE(e.wait_line("bestmove")) << e.recent();
    search_output r = parse_search(e.recent());
    ASSERT_GE(r.infos.size(), 2u);
    const info_line& last = r.infos.back();
    const info_line& previous = r.infos[r.infos.size() - 2];
    EXPECT_EQ(last.nodes, 8192);
    EXPECT_EQ(last.depth, previous.depth + 1);
    EXPECT_EQ(last.mate, previous.mate);
    EXPECT_EQ(last.score, previous.score);
    EXPECT_EQ(last.pv, previous.pv);
    ASSERT_GE(last.pv.size(), 2u);
    EXPECT_EQ(r.best, last.pv[0]);
    EXPECT_EQ(r.ponder, last.pv[1]);
    expect_consistent("startpos", r);
}

TEST(SearchProtocol, StopIsReadWithoutRegardToCaseAndByItsFirstFourLetters) {
    for (const char* word : {"STOP", "Stop", "stopx"}) {
        engine_process e;
        ASSERT_TRUE(start_infinite(e));
        e.send(word);
        ASSERT_TRUE(e.read_until_contains("bestmove", 10000)) << word;
        EXPECT_EQ(e.recent().find("Unexpected command"), std::string::npos) << word;
    }
}

TEST(SearchProtocol, PonderhitHandsThePonderSearchToTheClock) {
    engine_process e;
    uci_engine(e);
    // 50 ms (plus 1 %) of this clock has long gone, but pondering ignores it
    start_search(e, "startpos moves e2e4", "ponder wtime 2000 btime 2000");
    ASSERT_TRUE(e.read_until_contains("info depth 5 ", 20000)) << e.recent();
    EXPECT_FALSE(e.read_until_contains("bestmove", 300));
    e.send("ponderhit");
    ASSERT_TRUE(e.wait_line("bestmove")) << e.recent();
    search_output r = parse_search(e.recent());
    for (const std::string& line : r.other) EXPECT_EQ(line.rfind("info nodes ", 0), 0u) << line;
    expect_consistent("startpos moves e2e4", r);
}

// A ponder or infinite search that has run out of iterations waits: ponderhit
// ends the wait of a ponder search, only stop that of an infinite one.
TEST(SearchProtocol, FinishedSearchWaitsForTheFrontEnd) {
    {
        engine_process e;
        uci_engine(e);
        start_search(e, "startpos", std::string("ponder depth 2") + big_clock);
        ASSERT_TRUE(e.read_until_contains("info depth 2 ", 10000));
        EXPECT_FALSE(e.read_until_contains("bestmove", 300));
        e.send("ponderhit");
        EXPECT_TRUE(e.read_until_contains("bestmove", 5000));
    }
    {
        engine_process e;
        uci_engine(e);
        start_search(e, "startpos", std::string("infinite depth 2") + big_clock);
        ASSERT_TRUE(e.read_until_contains("info depth 2 ", 10000));
        e.send("ponderhit");
        EXPECT_FALSE(e.read_until_contains("bestmove", 300));
        e.send("stop");
        EXPECT_TRUE(e.read_until_contains("bestmove", 5000));
        EXPECT_EQ(e.recent().find("Unexpected"), std::string::npos);
    }
}

TEST(SearchProtocol, IsreadyDuringASearchIsNotAnswered) {
    engine_process e;
    ASSERT_TRUE(start_infinite(e));
    e.send("isready");
    ASSERT_TRUE(e.read_until_contains("Unexpected command: isready\n", 10000)) << e.recent();
    e.send("stop");
    ASSERT_TRUE(e.wait_line("bestmove"));
    EXPECT_EQ(e.recent().find("readyok"), std::string::npos);
    EXPECT_TRUE(e.send_and_wait("isready", "readyok\n"));
}

TEST(SearchProtocol, QuitDuringASearch) {
    engine_process e;
    ASSERT_TRUE(start_infinite(e));
    e.send("quit");
    EXPECT_EQ(e.wait_exit(10000), 0);
    std::string out = e.recent();
    EXPECT_NE(out.find("Quitting during think, bye\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("bestmove"), std::string::npos);
    EXPECT_EQ(out.find("Bye\n"), std::string::npos);
}

TEST(SearchProtocol, NoTimeLeftAnswersAtTheFirstPoll) {
    engine_process e;
    uci_engine(e);
    search_output r = run_search(e, "startpos moves d2d4 g8f6", "wtime 0 btime 0", 10000);
    ASSERT_FALSE(r.infos.empty());
    EXPECT_LE(r.infos.back().nodes, 8192);
    expect_consistent("startpos moves d2d4 g8f6", r);
    // a negative clock too
    r = run_search(e, "startpos", "wtime -500 btime -500", 10000);
    ASSERT_FALSE(r.infos.empty());
    EXPECT_LE(r.infos.back().nodes, 8192);
    expect_consistent("startpos", r);
}

// Queens everywhere: quiescence of the first root move outlasts the first
// poll, so no root move has returned when the clock stops the search; a
// legal move is played all the same.
TEST(SearchProtocol, StoppedBeforeAnyRootMovePlaysTheFirstLegalMove) {
    const char* fen = "qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1";
    engine_process e;
    uci_engine(e);
    search_output r = run_search(e, std::string("fen ") + fen, "wtime 0 btime 0", 10000);
    ASSERT_EQ(r.infos.size(), 1u);
    EXPECT_EQ(r.infos[0].depth, 1);
    EXPECT_TRUE(r.infos[0].pv.empty());
    EXPECT_TRUE(r.ponder.empty());
    EXPECT_EQ(r.bestmove_line, "bestmove " + r.best + " ");
    expect_consistent(std::string("fen ") + fen, r);
}

// ---- the reported variation and the ponder move ----

// A search that returns on a repetition must not leave its old variation
// for the parent to copy: c6d5 belonged to another line and is not even
// legal after c6b6 a8b8.
TEST(SearchProtocol, VariationNoStaleMovesAfterARepetition) {
    engine_process e;
    uci_engine(e);
    const std::string setup = "fen k7/8/2K5/8/8/8/8/7R w - -";
    search_output r = run_search(e, setup, std::string("depth 4") + big_clock);
    ASSERT_FALSE(r.infos.empty());
    for (const info_line& info : r.infos) EXPECT_EQ(joined(info.pv).find("c6d5"), std::string::npos) << joined(info.pv);
    EXPECT_TRUE(r.infos.back().mate);
    EXPECT_EQ(r.infos.back().score, 2);
    expect_consistent(setup, r);
}

// A shallow search right after a deep one on the same position finds most of
// its root replies already in the table: the best move's reply row can be
// empty, and the ponder move must then be absent, not left over from
// another root move (here it was d1f3, a queen move onto its own bishop).
TEST(SearchProtocol, VariationPonderMoveAfterTableCutoffs) {
    engine_process e;
    uci_engine(e);
    const std::string setup = "fen r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14";
    expect_consistent(setup, run_search(e, setup, std::string("depth 6") + big_clock));
    for (int depth : {2, 3, 4, 5}) {
        search_output r = run_search(e, setup, "depth " + std::to_string(depth) + big_clock);
        expect_consistent(setup, r);
    }
}

// A game's worth of searches in one process, each position following the
// previous answer (and sometimes the predicted reply), so later searches
// start with a table full of the earlier ones.
TEST(SearchProtocol, VariationPonderMovesStayLegalAcrossAGame) {
    struct start {
        const char* setup;
        int depth;
    };
    for (start s : {start{"startpos", 5}, start{"fen 1n1b1kr1/r4p1p/pp1q4/2pNN2Q/8/6P1/PPP2PBP/2KR4 w - - 0 19", 5},
                    start{"fen 3rr1k1/pp2bppp/1qp1n1b1/3n4/2BP4/P4NNP/1P1B1PP1/2RQR1K1 w - - 0 19", 4}}) {
        engine_process e;
        uci_engine(e);
        std::string setup = std::string(s.setup) + " moves";
        for (int move = 0; move < 12; move++) {
            search_output r = run_search(e, setup, "depth " + std::to_string(s.depth + move % 3) + big_clock);
            expect_consistent(setup, r);
            if (r.best.empty() || r.best == "a1a1") break;
            setup += " " + r.best;
            // every third turn the predicted reply is played, as after a ponder hit
            if (move % 3 == 1 && !r.ponder.empty()) {
                setup += " " + r.ponder;
                move++;
            }
        }
    }
}

// ---- determinism signature ----

// Node counts of fixed-depth searches in a fresh process, in a fixed order
// (the table and the killers carry over from one search to the next). Any
// change to what the search visits changes the total; rewrite
// tests/data/signature.txt only for an intended change of behaviour.
TEST(SearchProtocol, SignatureNodeCountsOfTheBenchPositions) {
    const int depth = 7;
    std::ifstream file(std::string(VELMOR_TEST_DATA) + "/signature.txt");
    ASSERT_TRUE(file.good()) << "missing tests/data/signature.txt";
    long long expected = -1;
    file >> expected;

    engine_process e;
    uci_engine(e);
    long long total = 0;
    std::string report;
    std::vector<std::string> positions;
    for (const char* fen : bench_positions) positions.push_back(std::string("fen ") + fen);
    positions.push_back("startpos");
    for (const std::string& setup : positions) {
        search_output r = run_search(e, setup, "depth " + std::to_string(depth) + big_clock, 60000);
        ASSERT_FALSE(r.infos.empty()) << setup;
        EXPECT_EQ(r.infos.back().depth, depth) << setup;
        total += r.infos.back().nodes;
        report += setup + ": " + std::to_string(r.infos.back().nodes) + "\n";
    }
    EXPECT_EQ(total, expected) << report;
}
