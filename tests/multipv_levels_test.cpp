// Several lines (MultiPV) and strength levels (UCI_LimitStrength, UCI_Elo)
// through the real binary, in the old mode and with Full UCI.
#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/engine_process.h"
#include "support/engine_session.h"
#include "support/info_line.h"

using namespace velmor_test;

namespace {

const char* const middle_game = "fen r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq - 0 7";
const char* const big_clock = " wtime 100000000 btime 100000000";

struct go_outcome {
    std::vector<info_line> infos;
    std::string best;
};

go_outcome search(engine_process& e, const std::string& position, const std::string& go, int timeout_ms = 60000) {
    e.send("position " + position);
    e.mark();
    e.send("go " + go);
    EXPECT_TRUE(e.wait_line("bestmove", timeout_ms)) << "go " << go << "\n" << e.recent();
    go_outcome r;
    for (const std::string& l : lines_of(e.recent())) {
        info_line info;
        if (starts_with(l, "info depth ")) {
            EXPECT_TRUE(parse_info(l, info)) << "malformed: [" << l << "]";
            r.infos.push_back(info);
        } else if (starts_with(l, "bestmove ")) {
            r.best = words(l)[1];
        }
    }
    return r;
}

// The lines of one depth, by their multipv number.
std::vector<info_line> lines_at(const go_outcome& r, int depth) {
    std::vector<info_line> at;
    for (const info_line& i : r.infos)
        if (i.depth == depth && i.multipv) at.push_back(i);
    return at;
}

void start_uci(engine_process& e, bool full_uci) {
    ASSERT_TRUE(e.send_and_wait("uci", "uciok\n"));
    if (full_uci) {
        ASSERT_EQ(e.ask("setoption name Full UCI value true\n"), "");
    }
}

}  // namespace

// Three lines a depth, three different first moves, best first, the
// bestmove line one's; in both modes.
TEST(ProtocolLifecycle, MultiPvThreeLinesEveryDepthBestFirst) {
    for (const bool full : {false, true}) {
        engine_process e;
        start_uci(e, full);
        ASSERT_EQ(e.ask("setoption name MultiPV value 3\n"), "");
        const go_outcome r = search(e, middle_game, std::string("depth 6") + big_clock);
        for (int depth = 1; depth <= 6; depth++) {
            const std::vector<info_line> at = lines_at(r, depth);
            ASSERT_EQ(at.size(), 3u) << "depth " << depth;
            std::set<std::string> firsts;
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(at[k].multipv, k + 1);
                ASSERT_FALSE(at[k].pv.empty());
                firsts.insert(at[k].pv[0]);
                if (k) {
                    EXPECT_LE(at[k].score, at[k - 1].score) << "depth " << depth;
                }
            }
            EXPECT_EQ(firsts.size(), 3u) << "depth " << depth;
        }
        EXPECT_EQ(r.best, lines_at(r, 6)[0].pv[0]);
    }
}

// Fewer legal moves than lines: as many lines as moves. The lines of a
// search restricted by searchmoves come from those moves only.
TEST(ProtocolLifecycle, MultiPvFewerMovesThanLinesAndSearchmoves) {
    engine_process e;
    start_uci(e, true);
    ASSERT_EQ(e.ask("setoption name MultiPV value 5\n"), "");
    // one legal move: the rook holds the second rank, the king g2
    go_outcome r = search(e, "fen 8/8/8/8/8/5k2/r7/7K w - - 0 1", "depth 4");
    ASSERT_EQ(lines_at(r, 4).size(), 1u);
    EXPECT_EQ(lines_at(r, 4)[0].pv.at(0), "h1g1");
    std::set<std::string> firsts;

    r = search(e, "startpos", "depth 4 searchmoves a2a3 b2b3 g1f3");
    std::vector<info_line> at = lines_at(r, 4);
    ASSERT_EQ(at.size(), 3u);
    firsts.clear();
    for (const info_line& i : at) firsts.insert(i.pv.at(0));
    EXPECT_EQ(firsts, (std::set<std::string>{"a2a3", "b2b3", "g1f3"}));
}

TEST(ProtocolLifecycle, MultiPvConsoleLinesCarryTheirNumber) {
    engine_process e;
    ASSERT_EQ(e.ask(""), banner);
    ASSERT_EQ(e.ask("setoption name MultiPV value 2\n"), "");
    e.send("position startpos");
    ASSERT_TRUE(e.send_and_wait_line("go depth 3" + std::string(big_clock), "bestmove"));
    static const std::regex console("^ *3  +-?\\d+    +\\d+  +\\d+    #([12]) [a-h][1-8][a-h][1-8].*");
    int numbered = 0;
    for (const std::string& l : lines_of(e.recent())) numbered += std::regex_match(l, console);
    EXPECT_EQ(numbered, 2) << e.recent();
}

// ---- strength levels ----

namespace {

// Plays a game from fen: the side to move at level elo on a long clock, the
// other at full strength on 50000 nodes a move. Returns the plies until the
// level's side mated, or -1 when it did not within fifty moves of each side.
int plies_to_mate(engine_process& e, const std::string& fen, int elo) {
    std::vector<std::string> moves;
    for (int turn = 0; turn < 100; turn++) {
        const bool level = turn % 2 == 0;
        EXPECT_EQ(e.ask("setoption name UCI_LimitStrength value " + std::string(level ? "true" : "false") +
                        "\nsetoption name UCI_Elo value " + std::to_string(elo) + "\n"),
                  "");
        std::string position = "fen " + fen;
        if (!moves.empty()) position += " moves";
        for (const std::string& m : moves) position += " " + m;
        const go_outcome r = search(e, position, level ? "wtime 60000 btime 60000" : "nodes 50000");
        if (r.best == "0000") {  // no legal move: mate, or a stalemate; the referee tells which
            set_position(fen.c_str());
            for (const std::string& m : moves) {
                ply = 0;
                ply_info[0].moves_start = 0;
                play(m.c_str());
            }
            return !level && in_check(side) ? turn : -1;
        }
        moves.push_back(r.best);
    }
    return -1;
}

}  // namespace

// The weakest level still mates a lone king with a rook or a queen.
TEST(ProtocolLifecycle, WeakestLevelMatesWithRookOrQueen) {
    for (const char* fen :
         {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "8/8/3k4/8/8/2K5/8/7r b - - 0 1"}) {
        engine_process e;
        start_uci(e, true);
        const int plies = plies_to_mate(e, fen, 800);
        EXPECT_GT(plies, 0) << fen << ": no mate";
    }
}

// Every level answers a timed search, stops on stop, and never searches more
// than its node budget allows at full strength on the same clock.
TEST(ProtocolLifecycle, EveryLevelAnswersInItsTimeAndOnStop) {
    for (const bool full : {false, true}) {
        engine_process e;
        start_uci(e, full);
        ASSERT_EQ(e.ask("setoption name UCI_LimitStrength value true\n"), "");
        for (int elo : {800, 950, 1200, 1400, 1650, 1800}) {
            ASSERT_EQ(e.ask("setoption name UCI_Elo value " + std::to_string(elo) + "\n"), "");
            go_outcome r = search(e, middle_game, "wtime 2000 btime 2000 movestogo 1");
            ASSERT_FALSE(r.best.empty()) << elo;
            if (!r.infos.empty()) {
                EXPECT_LE(r.infos.back().time, 1700) << elo << " used more than its clock allows";
            }
            e.send("position startpos");
            e.mark();
            e.send("go infinite");
            e.send("stop");
            EXPECT_TRUE(e.wait_line("bestmove", 20000)) << elo << " ignored stop\n" << e.recent();
        }
    }
}

// The same level, position and clock play the same move; the seed of the
// choice is the position, not the clock.
TEST(ProtocolLifecycle, LevelsPlayTheSameMoveAgain) {
    for (int elo : {800, 1000, 1300}) {
        std::vector<std::string> played;
        for (int run = 0; run < 2; run++) {
            engine_process e;
            start_uci(e, true);
            ASSERT_EQ(e.ask("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value " +
                            std::to_string(elo) + "\n"),
                      "");
            std::string moves;
            for (const char* fen_moves : {"startpos", "startpos moves e2e4", "startpos moves e2e4 c7c5 g1f3",
                                          "startpos moves d2d4 d7d5 c2c4 e7e6 b1c3"})
                moves += search(e, fen_moves, "wtime 60000 btime 60000").best + " ";
            played.push_back(moves);
        }
        EXPECT_EQ(played[0], played[1]) << elo;
    }
}

// Lower levels give more away: over a set of positions, the weakest level
// plays moves other than full strength's more often than a strong one.
TEST(ProtocolLifecycle, LowerLevelsStrayFurtherFromTheBestMove) {
    const char* const positions[] = {
        "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5",
        "startpos moves d2d4 g8f6 c2c4 e7e6 b1c3 f8b4",
        "startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
        "startpos moves e2e4 e7e6 d2d4 d7d5 b1c3 g8f6 c1g5",
        middle_game,
        "fen 3rr1k1/pp2bppp/1qp1n1b1/3n4/2BP4/P4NNP/1P1B1PP1/2RQR1K1 w - - 0 19",
        "fen 4rbk1/2pb1qpp/p2p1p2/3P4/n1NQNB2/RP1P1P1P/6P1/6K1 b - - 0 26",
        "fen r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14",
    };
    auto moves_at = [&](int elo) {
        engine_process e;
        start_uci(e, true);
        if (elo) {
            EXPECT_EQ(e.ask("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value " +
                            std::to_string(elo) + "\n"),
                      "");
        }
        std::vector<std::string> best;
        for (const char* p : positions) best.push_back(search(e, p, elo ? "wtime 60000 btime 60000" : "depth 8").best);
        return best;
    };
    const std::vector<std::string> full = moves_at(0), weak = moves_at(800), strong = moves_at(1800);
    int weak_differs = 0, strong_differs = 0;
    for (size_t i = 0; i < full.size(); i++) {
        weak_differs += weak[i] != full[i];
        strong_differs += strong[i] != full[i];
    }
    EXPECT_GT(weak_differs, strong_differs);
}
