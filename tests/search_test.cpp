// The search in-process: transposition table, move ordering, time
// allocation and polling, the printed lines, the node procedure's edge
// cases and the iterative deepening loop.
#include <climits>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace velmor_test;

namespace {

const char* const start_position = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// From-square and to-square only: what move_text needs.
int plain_move(const char* text) { return sq(text + 2) | sq(text) << 8; }

// The generated move word (flags included) for text in the current
// position; no text gives 0.
int move_of(const char* text) {
    if (!text) return 0;
    if (ply == 0) ply_info[0].moves_start = 0;
    return move_named(text);
}

// The elapsed-time field varies from run to run.
std::string mask_uci_time(const std::string& text) {
    return std::regex_replace(text, std::regex(" time \\d+ "), " time T ");
}
std::string mask_console_time(const std::string& text) {
    // "%3d  %6d    %6u  %8lld    ": the time is the third field, six wide
    return std::regex_replace(text, std::regex("^(.{3}  .{6}    )[ 0-9]{6}(  )", std::regex::multiline), "$1     T$2");
}

// A fresh engine in UCI mode with a far deadline.
class Search : public EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        uci_mode = 1;
        last_info_time = get_ms();  // no progress line unless a test asks for one
        nodes = 1;
        begin_search(far_deadline());
    }
    // A timed search in UCI mode that stops on nothing but stop.
    static search_request far_deadline(bool uci = true) {
        search_request r;
        r.uci_output = uci;
        r.timed = true;
        r.hard_deadline = get_ms() + 1000000000u;
        return r;
    }
};

}  // namespace

// ---- transposition table ----

struct probe_case {
    const char* name;
    int stored_depth, stored_score, stored_bound;
    int probe_ply, probe_depth, alpha, beta;
    int result, alpha_out, beta_out;
    bool null_ok_out;
};
void PrintTo(const probe_case& c, std::ostream* os) { *os << c.name; }

class HashProbe : public Search, public testing::WithParamInterface<probe_case> {};

TEST_P(HashProbe, Result) {
    const probe_case& c = GetParam();
    set_position(start_position);
    const int move = move_of("g1f3");
    hash_store(c.stored_depth, c.stored_score, c.stored_bound, move);
    ply = c.probe_ply;
    int alpha = c.alpha, beta = c.beta, move_out = -1, null_ok = 1;
    EXPECT_EQ(hash_probe(c.probe_depth, alpha, beta, move_out, null_ok), c.result);
    EXPECT_EQ(alpha, c.alpha_out);
    EXPECT_EQ(beta, c.beta_out);
    EXPECT_EQ(move_out, move);  // whatever the depth and the bound
    EXPECT_EQ(null_ok, c.null_ok_out ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Search, HashProbe,
    testing::Values(
        // name, stored depth/score/bound, ply, depth, alpha, beta -> result, alpha, beta, null_ok
        probe_case{"LowerBoundTooShallow", 8, 500, lower_bound, 0, 12, -100, 100, probe_no_cutoff, -100, 100, true},
        probe_case{"UpperBoundTooShallowBelowBeta", 8, 50, upper_bound, 0, 12, -100, 100, probe_no_cutoff, -100, 100,
                   false},
        probe_case{"UpperBoundAtBetaKeepsNull", 8, 100, upper_bound, 0, 12, -100, 100, probe_no_cutoff, -100, 100,
                   true},
        probe_case{"ExactAboveWindow", 12, 500, exact, 0, 12, -100, 100, exact, 500, 100, true},
        probe_case{"ExactBelowWindow", 16, -500, exact, 0, 12, -100, 100, exact, -500, 100, true},
        probe_case{"ExactTooShallow", 8, 500, exact, 0, 12, -100, 100, probe_no_cutoff, -100, 100, true},
        probe_case{"LowerBoundCuts", 12, 150, lower_bound, 0, 12, -100, 100, lower_bound, -100, 150, true},
        probe_case{"LowerBoundAtBetaCuts", 12, 100, lower_bound, 0, 12, -100, 100, lower_bound, -100, 100, true},
        probe_case{"LowerBoundInsideWindow", 12, 50, lower_bound, 0, 12, -100, 100, probe_no_cutoff, -100, 100, true},
        probe_case{"UpperBoundCuts", 12, -150, upper_bound, 0, 12, -100, 100, upper_bound, -150, 100, false},
        probe_case{"UpperBoundAtAlphaCuts", 12, -100, upper_bound, 0, 12, -100, 100, upper_bound, -100, 100, false},
        probe_case{"UpperBoundInsideWindow", 12, 50, upper_bound, 0, 12, -100, 100, probe_no_cutoff, -100, 100, false},
        probe_case{"NoBound", 12, 50, 0, 0, 12, -100, 100, probe_no_cutoff, -100, 100, true},
        // mate scores move toward zero by the ply they are read at
        probe_case{"MateReadAtPly3", 12, 32760, exact, 3, 12, -100, 100, exact, 32757, 100, true},
        probe_case{"MatedReadAtPly3", 12, -32760, exact, 3, 12, -100, 100, exact, -32757, 100, true},
        probe_case{"BelowMateRange", 12, 32467, exact, 3, 12, -100, 100, exact, 32467, 100, true},
        probe_case{"MateRangeStart", 12, 32468, exact, 3, 12, -100, 100, exact, 32465, 100, true},
        probe_case{"MatedRangeStart", 12, -32468, exact, 3, 12, -100, 100, exact, -32465, 100, true},
        // the bound is compared after the adjustment ...
        probe_case{"AdjustedBeforeTheCutoffTest", 12, 32600, lower_bound, 3, 12, -100, 32598, probe_no_cutoff, -100,
                   32598, true},
        // ... but null_ok is decided on the score as stored
        probe_case{"NullOkOnTheStoredScore", 12, 32500, upper_bound, 40, 16, -100, 32480, probe_no_cutoff, -100, 32480,
                   true}),
    [](const testing::TestParamInfo<probe_case>& i) { return std::string(i.param.name); });

TEST_F(Search, HashProbeMissReturnsNoMove) {
    set_position(start_position);
    int alpha = -100, beta = 100, move_out = 12345, null_ok = 1;
    EXPECT_EQ(hash_probe(4, alpha, beta, move_out, null_ok), probe_miss);
    EXPECT_EQ(move_out, 0);
    EXPECT_EQ(alpha, -100);
    EXPECT_EQ(beta, 100);
    EXPECT_EQ(null_ok, 1);

    // the slot of another position with the same index is a miss too
    hash_store(40, 77, exact, move_of("e2e4"));
    const uint64_t key = hash_key;
    hash_key = key + hash_entries;
    move_out = 12345;
    EXPECT_EQ(hash_probe(4, alpha, beta, move_out, null_ok), probe_miss);
    EXPECT_EQ(move_out, 0);
    hash_key = key;
}

// Probes at ply 0 with an open window, returning the stored score and move.
static void read_back(int& score, int& move) {
    int alpha = -mate_score, beta = mate_score, null_ok = 1;
    ASSERT_EQ(hash_probe(0, alpha, beta, move, null_ok), exact);
    score = alpha;
}

TEST_F(Search, HashStoreReplacement) {
    set_position(start_position);
    const int a = move_of("e2e4"), b = move_of("d2d4");
    int score, move;

    hash_store(12, 10, exact, a);
    hash_store(8, 20, exact, b);  // shallower, same search: kept out
    read_back(score, move);
    EXPECT_EQ(score, 10);
    EXPECT_EQ(move, a);
    EXPECT_EQ(hash_table[hash_key % hash_entries].depth, 12);

    hash_store(12, 30, exact, b);  // equal depth replaces
    read_back(score, move);
    EXPECT_EQ(score, 30);
    EXPECT_EQ(move, b);

    hash_clear();
    hash_store(8, 10, exact, a);
    hash_store(8, 20, exact, b);
    read_back(score, move);
    EXPECT_EQ(score, 20);

    hash_store(40, 40, exact, a);
    hash_next_age();  // a later search replaces whatever the depth
    hash_store(4, 50, exact, b);
    read_back(score, move);
    EXPECT_EQ(score, 50);
    EXPECT_EQ(hash_table[hash_key % hash_entries].depth, 4);

    // another position in the same slot follows the same rule
    const uint64_t key = hash_key;
    hash_key = key + hash_entries;
    hash_store(2, 60, exact, a);  // shallower than the slot's 4: dropped
    hash_key = key;
    read_back(score, move);
    EXPECT_EQ(score, 50);
    hash_key = key + hash_entries;
    hash_store(4, 70, exact, a);
    hash_key = key;
    int alpha = 0, beta = 0, null_ok = 1;
    EXPECT_EQ(hash_probe(0, alpha, beta, move, null_ok), probe_miss);
}

TEST_F(Search, HashEntryFields) {
    set_position(start_position);
    const int saved_age = hash_age;

    hash_age = 63;
    hash_next_age();
    EXPECT_EQ(hash_age, 0);
    hash_next_age();
    EXPECT_EQ(hash_age, 1);

    // all 24 low bits of the move word survive, bits above them do not
    hash_age = 37;
    hash_store(8, -32767, lower_bound, 0x1ffffff);
    const hash_entry& e = hash_table[hash_key % hash_entries];
    EXPECT_EQ(e.key_low, (uint32_t)hash_key);
    EXPECT_EQ(e.key_high, (uint32_t)(hash_key >> 32));
    EXPECT_EQ(e.depth, 8);
    EXPECT_EQ(e.score, -32767);
    EXPECT_EQ(e.packed, 0xffffffu | (uint32_t)lower_bound << 24 | 37u << 26);
    int alpha = -100, beta = -32767, move = 0, null_ok = 1;
    EXPECT_EQ(hash_probe(8, alpha, beta, move, null_ok), lower_bound);
    EXPECT_EQ(move, 0xffffff);
    EXPECT_EQ(beta, -32767);
    hash_age = saved_age;
}

// What a node stores of its own result: a fail high a lower bound with the
// move that failed high, a fail low an upper bound without a move, a score
// inside the window an exact one. White's pawn takes the queen.
TEST_F(Search, NodeStoresTheBoundOfItsScore) {
    struct {
        const char* name;
        int alpha, beta, bound;
        const char* move;
    } cases[] = {
        {"fail high", -1, 0, lower_bound, "e4d5"},
        {"fail low", 500, 2000, upper_bound, nullptr},
        {"inside the window", -mate_score, mate_score, exact, "e4d5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_position("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
        hash_clear();
        const int score = search(8, c.alpha, c.beta, 0);
        const hash_entry& e = hash_table[hash_key % hash_entries];
        ASSERT_EQ(e.key_low, (uint32_t)hash_key);
        EXPECT_EQ(e.depth, 8);
        EXPECT_EQ(e.score, score);
        EXPECT_EQ((e.packed >> 24) & 3, (uint32_t)c.bound);
        EXPECT_EQ(e.packed & 0xffffff, (uint32_t)move_of(c.move));
    }
}

TEST_F(Search, HashSizes) {
    EXPECT_EQ(run_command("setoption name Hash value 16"), "setting hash size to 16\n");
    EXPECT_EQ(hash_entries, 1048574u);
    // the slot is a true remainder: with 1048574 slots a key and the key plus
    // a power of two land apart
    set_position(start_position);
    hash_store(8, 5, exact, move_of("e2e4"));
    const uint64_t key = hash_key;
    hash_key = key + (1u << 20);
    int alpha = 0, beta = 0, move = 0, null_ok = 1;
    EXPECT_EQ(hash_probe(8, alpha, beta, move, null_ok), probe_miss);
    hash_key = key + hash_entries;
    EXPECT_EQ(hash_probe(8, alpha, beta, move, null_ok), probe_miss);
    hash_key = key;
    EXPECT_EQ(hash_probe(8, alpha, beta, move, null_ok), exact);

    hash_init();
    EXPECT_EQ(hash_entries, 262144u);
}

// ---- move ordering ----

// The score a move gets in the list of the full generator (with a hash move
// and killers) or of the capture generator.
struct order_case {
    const char* name;
    bool captures_only;
    const char* fen;
    const char* move;
    const char* hash_move;
    const char* mate_killer;
    const char* killer1;
    const char* killer2;
    int expected;
};
void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

class MoveScore : public Search, public testing::WithParamInterface<order_case> {};

TEST_P(MoveScore, Score) {
    const order_case& c = GetParam();
    set_position(c.fen);
    const int m = move_of(c.move), hash = move_of(c.hash_move);
    ply_info[0].mate_killer = move_of(c.mate_killer);
    ply_info[0].killer1 = move_of(c.killer1);
    ply_info[0].killer2 = move_of(c.killer2);
    evaluate();
    if (c.captures_only) {
        generate_captures();
        score_captures();
    } else {
        generate_moves();
        score_moves(hash);
    }
    EXPECT_EQ(ply_info[0].moves_last, ply_info[1].moves_start - 1);
    int found = 0;
    for (int i = 0; i < ply_info[1].moves_start; i++)
        if (move_list[i].move == m) {
            found++;
            EXPECT_EQ(move_list[i].score, c.expected);
        }
    EXPECT_EQ(found, 1);
}

constexpr bool all_moves = false, captures = true;

INSTANTIATE_TEST_SUITE_P(
    Search, MoveScore,
    testing::Values(order_case{"PawnTakesQueen", all_moves, "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", nullptr,
                               nullptr, nullptr, nullptr, 800950},
                    order_case{"QueenTakesFreePawn", all_moves, "4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", nullptr,
                               nullptr, nullptr, nullptr, 599050},
                    order_case{"QueenTakesDefendedPawn", all_moves, "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5",
                               nullptr, nullptr, nullptr, nullptr, 549050},
                    order_case{"BishopTakesKnight", all_moves, "4k3/8/8/3n4/8/8/6B1/4K3 w - - 0 1", "g2d5", nullptr,
                               nullptr, nullptr, nullptr, 750330},
                    // an undefended pawn taken en passant: the target square is empty
                    order_case{"EnPassant", all_moves, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", nullptr, nullptr,
                               nullptr, nullptr, 549900},
                    order_case{"HashMoveCapture", all_moves, "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", "e4d5",
                               nullptr, nullptr, nullptr, 1000000},
                    order_case{"CaptureNeverTakesAKillerScore", all_moves, "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5",
                               nullptr, "e4d5", "e4d5", "e4d5", 800950},
                    order_case{"MateKillerAndKiller1", all_moves, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", nullptr,
                               "a1a5", "a1a5", nullptr, 900000},
                    order_case{"Killer1", all_moves, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", nullptr, "a1a6", "a1a5",
                               "a1a5", 500000},
                    order_case{"Killer2", all_moves, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", nullptr, nullptr, "a1a6",
                               "a1a5", 400000},
                    order_case{"NoHistoryYet", all_moves, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a5", nullptr, nullptr,
                               "a1a6", "a1a7", 0},
                    // a6 and a2 share the low six bits of the square number
                    order_case{"ToTheSquareOfAKillerFourRanksAway", all_moves, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a6",
                               nullptr, nullptr, "a1a2", nullptr, 0},
                    order_case{"CaptureListRookTakesDefendedPawn", captures, "4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1",
                               "d1d5", nullptr, nullptr, nullptr, nullptr, -1},
                    order_case{"CaptureListRookTakesFreePawn", captures, "4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5",
                               nullptr, nullptr, nullptr, nullptr, 99570},
                    order_case{"CaptureListPawnTakesDefendedRook", captures, "4k3/8/2p5/3r4/4P3/8/8/4K3 w - - 0 1",
                               "e4d5", nullptr, nullptr, nullptr, nullptr, 100430},
                    order_case{"CaptureListKnightTakesDefendedKnight", captures, "4k3/8/2p5/3n4/8/4N3/8/4K3 w - - 0 1",
                               "e3d5", nullptr, nullptr, nullptr, nullptr, 100000},
                    order_case{"CaptureListPromotionPush", captures, "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", nullptr,
                               nullptr, nullptr, nullptr, 0},
                    // quicksee 0 (an empty target square) keeps the capture
                    order_case{"CaptureListEnPassant", captures, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", nullptr,
                               nullptr, nullptr, nullptr, 99900}),
    [](const testing::TestParamInfo<order_case>& i) { return std::string(i.param.name); });

TEST_F(Search, HistoryScoresByTheMoverAndTheLargestCounter) {
    set_position("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    const int m = move_of("e8e7");
    history[1][move_from(m)][move_to(m)] = 10;
    history[0][move_from(m)][move_to(m)] = 99;  // white's counter for the same squares
    max_hist = 99;
    evaluate();
    generate_moves();
    score_moves(0);
    for (int i = 0; i < ply_info[1].moves_start; i++) {
        if (move_list[i].move == m) {
            EXPECT_EQ(move_list[i].score, 10 * 256 / 100);
        } else {
            EXPECT_EQ(move_list[i].score, 0) << move_text(move_list[i].move);
        }
    }
    history[1][move_from(m)][move_to(m)] = 99;
    score_moves(0);
    for (int i = 0; i < ply_info[1].moves_start; i++) {
        if (move_list[i].move == m) {
            EXPECT_EQ(move_list[i].score, 99 * 256 / 100);
        }
    }
}

TEST_F(Search, QuiescenceNeverSearchesALosingCapture) {
    set_position("4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1");
    evaluate();
    generate_captures();
    ASSERT_EQ(ply_info[1].moves_start, 1);  // the rook's capture only
    score_captures();
    EXPECT_EQ(pick_move(), 0);
}

static void load_list(int start, const std::vector<std::pair<int, int>>& entries) {
    ply = 0;
    ply_info[0].moves_start = start;
    for (size_t i = 0; i < entries.size(); i++) move_list[start + i] = {entries[i].first, entries[i].second};
    ply_info[1].moves_start = start + (int)entries.size();
    ply_info[0].moves_last = start + (int)entries.size() - 1;
    ply_info[0].pick_bound = INT32_MAX;  // as a scorer leaves it, or above: no score is ruled out
}

TEST_F(Search, PickMove) {
    // equal best scores: the one nearer the start first; the list shrinks
    // from its end, each handed-out move parked there with -1
    load_list(100, {{11, 5}, {22, 9}, {33, 9}, {44, 3}});
    EXPECT_EQ(pick_move(), 22);
    EXPECT_EQ(ply_info[0].moves_last, 102);
    EXPECT_EQ(move_list[101].move, 44);
    EXPECT_EQ(move_list[101].score, 3);
    EXPECT_EQ(move_list[103].move, 22);
    EXPECT_EQ(move_list[103].score, -1);
    EXPECT_EQ(pick_move(), 33);
    EXPECT_EQ(pick_move(), 11);
    EXPECT_EQ(pick_move(), 44);
    EXPECT_EQ(pick_move(), 0);
    const int final_order[] = {44, 11, 33, 22};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(move_list[100 + i].move, final_order[i]);
        EXPECT_EQ(move_list[100 + i].score, -1);
    }

    load_list(0, {{11, -1}, {22, -1}});
    EXPECT_EQ(pick_move(), 0);
    EXPECT_EQ(ply_info[0].moves_last, 1);

    load_list(7, {});
    EXPECT_EQ(pick_move(), 0);

    load_list(0, {{11, -1}, {22, 0}, {33, -1}});  // score 0 is still selectable
    EXPECT_EQ(pick_move(), 22);
    EXPECT_EQ(pick_move(), 0);
}

// After either scorer the picks are those of a full scan of the live
// entries every time (the best score, the nearest to the start among
// equals), with history counters that tie often.
TEST_F(Search, PicksAfterTheScorersFollowTheFullScan) {
    struct pick_case {
        const char* fen;
        bool captures_only;
    };
    const pick_case cases[] = {
        {start_position, false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", true},  // losing ones too
    };
    for (const pick_case& c : cases) {
        SCOPED_TRACE(c.fen);
        set_position(c.fen);
        for (int f = 0; f < 128; f++)
            for (int t = 0; t < 128; t++) history[side][f][t] = (uint32_t)((f ^ t) % 3);
        max_hist = 3;
        evaluate();
        c.captures_only ? generate_captures() : generate_moves();
        const int scored = c.captures_only ? score_captures() : score_moves(0);
        std::vector<move_entry> live(move_list.begin() + ply_info[0].moves_start,
                                     move_list.begin() + ply_info[1].moves_start);
        auto full_scan = [&live] {
            int best = -1, best_score = -1;
            for (int i = 0; i < (int)live.size(); i++)
                if (live[i].score > best_score) best_score = live[i].score, best = i;
            if (best < 0) return 0;
            const int m = live[best].move;
            live[best] = live.back();
            live.pop_back();
            return m;
        };
        int picks = 0;
        for (int m = first_pick(scored);; m = pick_move()) {
            ASSERT_EQ(m, full_scan()) << "pick " << picks;
            if (!m) break;
            picks++;
        }
        EXPECT_GT(picks, 1);
    }
}

TEST_F(Search, UpdateHistory) {
    set_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const int q1 = move_of("a1a5"), q2 = move_of("a1a6"), q3 = move_of("e1d1");
    ply_record& r = ply_info[0];

    update_history(q1, 8, 32667);
    EXPECT_EQ(r.killer1, q1);
    EXPECT_EQ(r.killer2, 0);
    EXPECT_EQ(r.mate_killer, 0);
    update_history(q2, 12, 32668);  // a mate-range score: the mate killer only
    EXPECT_EQ(r.killer1, q1);
    EXPECT_EQ(r.killer2, 0);
    EXPECT_EQ(r.mate_killer, q2);
    EXPECT_EQ(history[0][move_from(q1)][move_to(q1)], 8u);
    EXPECT_EQ(history[0][move_from(q2)][move_to(q2)], 12u);
    EXPECT_EQ(max_hist, 12u);

    update_history(q1, 4, 0);  // the same move again fills both killers
    EXPECT_EQ(r.killer1, q1);
    EXPECT_EQ(r.killer2, q1);
    EXPECT_EQ(history[0][move_from(q1)][move_to(q1)], 12u);
    EXPECT_EQ(max_hist, 12u);
    update_history(q3, 4, -50);
    EXPECT_EQ(r.killer1, q3);
    EXPECT_EQ(r.killer2, q1);

    set_position("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    const int capture = move_of("e4d5");
    update_history(capture, 40, 0);  // captures feed neither killers nor history
    EXPECT_EQ(r.killer1, q3);
    EXPECT_EQ(history[0][move_from(capture)][move_to(capture)], 0u);
    EXPECT_EQ(max_hist, 12u);
}

// ---- the node procedure ----

TEST_F(Search, RepetitionInTheSearchPath) {
    set_position(start_position);
    for (const char* text : {"g1f3", "g8f6", "f3g1", "f6g8"}) make_move(move_of(text));
    EXPECT_EQ(is_repetition(), 0);  // the set-up position has no history entry
    make_move(move_of("g1f3"));     // the position after the first g1f3
    ASSERT_EQ(ply, 5);
    EXPECT_EQ(is_repetition(), 1);

    // search answers 0 before any work, and leaves no variation behind
    pv_length[5] = 9;
    nodes = 1;
    EXPECT_EQ(search(16, -100, 100, 1), 0);
    EXPECT_EQ(nodes, 1);
    EXPECT_EQ(pv_length[5], 5);
    // quiescence too, counting the node
    pv_length[5] = 9;
    EXPECT_EQ(quiesce(-100, 100), 0);
    EXPECT_EQ(nodes, 2);
    EXPECT_EQ(pv_length[5], 5);
}

TEST_F(Search, BeyondPly50ComesTheStaticEvaluation) {
    set_position("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4");
    ply = 51;
    ply_info[51] = ply_info[0];
    const int static_eval = evaluate();
    EXPECT_EQ(search(40, -mate_score, mate_score, 1), static_eval);
    EXPECT_EQ(quiesce(-mate_score, mate_score), static_eval);
}

// Counters of one node searched at depth 4 with an open window: its
// children go to quiescence, which grants nothing, unless a move is
// extended by a whole ply; then the counts include the child's and are
// lower bounds.
struct extension_case {
    const char* name;
    const char* fen;
    int check, prom, p7, single, simple;
    int last_extension;  // of the last move searched, -1: not checked
    bool at_least = false;
};
void PrintTo(const extension_case& c, std::ostream* os) { *os << c.name; }

class Extensions : public Search, public testing::WithParamInterface<extension_case> {};

TEST_P(Extensions, Counters) {
    const extension_case& c = GetParam();
    set_position(c.fen);
    nodes = 1;
    search(4, -mate_score, mate_score, 1);
    const int expected[] = {c.check, c.prom, c.p7, c.single, c.simple};
    const int actual[] = {counters.check, counters.prom, counters.p7, counters.single, counters.simple};
    for (int i = 0; i < 5; i++) {
        if (c.at_least) {
            EXPECT_GE(actual[i], expected[i]) << "counter " << i;
        } else {
            EXPECT_EQ(actual[i], expected[i]) << "counter " << i;
        }
    }
    if (c.last_extension >= 0) {
        EXPECT_EQ(ply_info[1].extension, c.last_extension);
    }
}

INSTANTIATE_TEST_SUITE_P(Search, Extensions,
                         testing::Values(
                             // the only evasion: 3
                             extension_case{"SingleEvasion", "k7/8/8/8/8/8/6P1/r6K w - - 0 1", 0, 0, 0, 1, 0, 3},
                             // the only evasion gives check: 4 + 3, capped at one ply
                             extension_case{"SingleEvasionWithCheck", "8/8/8/8/8/7N/4k1PP/r6K w - - 0 1", 1, 0, 0, 1, 0,
                                            4, true},
                             // e8q and e8r give check, only e8q counts as a queen promotion
                             extension_case{"Promotions", "k7/4P3/8/8/8/8/8/K7 w - - 0 1", 2, 1, 0, 0, 0, -1},
                             extension_case{"PawnToTheSeventh", "k7/8/4P3/8/8/8/8/K7 w - - 0 1", 0, 0, 1, 0, 0, -1},
                             extension_case{"BlackPawnToTheSecond", "k7/8/8/8/8/4p3/8/7K b - - 0 1", 0, 0, 1, 0, 0, -1},
                             // the king takes the last piece on the board
                             extension_case{"SimplifyingCapture", "k7/8/8/8/8/8/r7/K7 w - - 0 1", 0, 0, 0, 0, 1, -1}),
                         [](const testing::TestParamInfo<extension_case>& i) { return std::string(i.param.name); });

// One ply from the horizon at a null-window node that stands well above
// beta with nothing hanging: beta at once, outside the end game only.
TEST_F(Search, HungPieceTestOneplyFromTheHorizon) {
    for (int material : {2731, 2730}) {
        set_position("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
        ply_info[0].material = material;
        ply_info[0].extension = 0;
        ply_info[1].moves_start = 777;  // a generation would move it
        nodes = 1;
        const int static_eval = evaluate();
        ASSERT_GE(static_eval, 100);
        ASSERT_EQ(hung_value(side), 0);
        const int score = search(4, 99, 100, 1);
        if (material == 2731) {
            EXPECT_EQ(score, 100);
            EXPECT_EQ(ply_info[1].moves_start, 777) << "moves were generated";
        } else {
            EXPECT_NE(ply_info[1].moves_start, 777) << "no moves were generated";
        }
    }
}

// Internal iterative deepening at a PV node without a hash move: the
// internal search (allowed a null move, unlike this node) ends on its own
// null-move cutoff without generating, and the null move's child has
// reused this ply's list. The node must still search its own moves.
TEST_F(Search, InternalDeepeningThatEndsOnANullMoveCutoff) {
    set_position("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
    nodes = 1;
    const int score = search(16, -100, 100, 0);
    EXPECT_GE(counters.iid_cnt, 1);
    EXPECT_GE(score, 100) << "the node scored no move";
    EXPECT_GT(pv_length[0], 0);
    EXPECT_NE(pv[0][0], 0);
}

// ---- time allocation and polling ----

struct allocation_case {
    const char* name;
    int movestogo, time_left, total_ply;
    bool ponder;
    long long allocation;
    int time_left_after;
    const char* using_line;
};
void PrintTo(const allocation_case& c, std::ostream* os) { *os << c.name; }

class AllocateTime : public Search, public testing::WithParamInterface<allocation_case> {};

TEST_P(AllocateTime, Share) {
    const allocation_case& c = GetParam();
    set_position(start_position);
    const int saved_total_ply = total_ply;
    uci_mode = 0;
    movestogo = c.movestogo;
    time_left = c.time_left;
    total_ply = c.total_ply;
    search_request r;
    r.ponder = c.ponder;
    const std::string out = capture_stdout([&] { allocate_time(r, {clock_rule::carried, 0, 0, -1, 0}); });
    total_ply = saved_total_ply;
    EXPECT_EQ(time_left, c.time_left_after);
    unsigned cur = 0, stop = 0;
    ASSERT_EQ(sscanf(out.c_str(), "cur_time: %u    stop_time: %u \n", &cur, &stop), 2) << out;
    EXPECT_EQ(stop - cur, (uint32_t)c.allocation);
    EXPECT_EQ(stop, r.hard_deadline);
    EXPECT_TRUE(r.timed);
    EXPECT_LT(get_ms() - cur, 1000u);
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "cur_time: " + std::to_string(cur) + "    stop_time: " + std::to_string(stop) + " ");
    EXPECT_EQ(lines[1], c.using_line);
}

INSTANTIATE_TEST_SUITE_P(
    Search, AllocateTime,
    testing::Values(
        allocation_case{"MovesToGo", 20, 60000, 0, false, 2400, 57600, "Using 2.400  secs out of 57.600 time left"},
        allocation_case{"Opening", 0, 60000, 10, false, 1500, 58500, "Using 1.500  secs out of 58.500 time left"},
        allocation_case{"OpeningEnd", 0, 60000, 39, false, 1500, 58500, "Using 1.500  secs out of 58.500 time left"},
        allocation_case{"MiddleGameStart", 0, 60000, 40, false, 2142, 57858,
                        "Using 2.142  secs out of 57.858 time left"},
        allocation_case{"MiddleGame", 0, 60000, 45, false, 2142, 57858, "Using 2.142  secs out of 57.858 time left"},
        allocation_case{"MiddleGameEnd", 0, 60000, 59, false, 2142, 57858, "Using 2.142  secs out of 57.858 time left"},
        allocation_case{"LateMiddleGameStart", 0, 60000, 60, false, 2608, 57392,
                        "Using 2.608  secs out of 57.392 time left"},
        allocation_case{"LateMiddleGameEnd", 0, 60000, 79, false, 2608, 57392,
                        "Using 2.608  secs out of 57.392 time left"},
        allocation_case{"LateMiddleGame", 0, 60000, 65, false, 2608, 57392,
                        "Using 2.608  secs out of 57.392 time left"},
        allocation_case{"EndGame", 0, 60000, 90, false, 3333, 56667, "Using 3.333  secs out of 56.667 time left"},
        allocation_case{"EndGameStart", 0, 60000, 80, false, 3333, 56667, "Using 3.333  secs out of 56.667 time left"},
        // milliseconds print without leading zeros
        allocation_case{"Ponder", 0, 60000, 10, true, 2085, 57915, "Using 2.85  secs out of 57.915 time left"},
        allocation_case{"NoClock", 0, 0, 10, false, 0, 0, "Using 0.0  secs out of 0.0 time left"},
        allocation_case{"NoClockPonder", 5, 0, 10, true, 0, 0, "Using 0.0  secs out of 0.0 time left"},
        allocation_case{"NegativeClock", 0, -5000, 10, false, 0, -5000, "Using 0.0  secs out of -5.0 time left"},
        allocation_case{"NegativeClockMovesToGo", 20, -5000, 10, true, 0, -5000,
                        "Using 0.0  secs out of -5.0 time left"},
        allocation_case{"HugeClockOneMove", 1, INT_MAX, 0, false, 1717986917, 429496730,
                        "Using 1717986.917  secs out of 429496.730 time left"},
        allocation_case{"HugeClockOneMovePonder", 1, INT_MAX, 0, true, 1722281884, 425201763,
                        "Using 1722281.884  secs out of 425201.763 time left"}),
    [](const testing::TestParamInfo<allocation_case>& i) { return std::string(i.param.name); });

// What a negative movestogo means is left open: the share must still be a
// share of the clock.
TEST_F(Search, AllocateTimeWithNegativeMovesToGo) {
    set_position(start_position);
    movestogo = -3;
    time_left = 60000;
    const uint32_t before = get_ms();
    search_request r;
    allocate_time(r, {clock_rule::carried, 0, 0, -1, 0});
    const uint32_t allocation = r.hard_deadline - before;
    EXPECT_LE(allocation, 60000u + 1000u);
    EXPECT_GE(time_left, 0);
    EXPECT_LE(time_left, 60000);
    movestogo = 0;
}

// Half the 32-bit clock either way of now: the stop test must read the
// difference, not the raw numbers, or one of these two fails wherever the
// clock stands.
TEST_F(Search, StopTimeAcrossTheClockWrap) {
    const uint32_t far = 0x7fffffffu - 5000;
    search_request r;
    r.timed = true;
    stop_search = 0;
    r.hard_deadline = get_ms() + far;
    begin_search(r);
    poll_search();
    EXPECT_EQ(stop_search, 0) << "stopped with the stop time ahead";
    r.hard_deadline = get_ms() - far;
    begin_search(r);
    poll_search();
    EXPECT_EQ(stop_search, 1) << "went on with the stop time behind";

    for (int flags : {infinite_flag, ponder_flag, infinite_flag | ponder_flag}) {
        stop_search = 0;
        r.infinite = flags & infinite_flag;
        r.ponder = flags & ponder_flag;
        r.hard_deadline = get_ms() - 1000;
        begin_search(r);
        poll_search();
        EXPECT_EQ(stop_search, 0) << "flags " << flags;
    }
    stop_search = 0;
}

TEST_F(Search, ProgressLineEveryFiveSeconds) {
    search_request r = far_deadline();
    r.infinite = true;
    begin_search(r);
    nodes = 3000000000LL;  // beyond 32 bits
    search_start = get_ms() - 1000;
    last_info_time = get_ms() - 6000;
    const std::string out = capture_stdout([] { poll_search(); });
    long long n = 0, nps = 0;
    ASSERT_EQ(sscanf(out.c_str(), "info nodes %lld nps %lld\n", &n, &nps), 2) << out;
    EXPECT_EQ(out, "info nodes 3000000000 nps " + std::to_string(nps) + "\n");
    bool found = false;
    for (long long elapsed = 1000; elapsed <= 1100; elapsed++) found |= nps == 3000000000LL / elapsed * 1000;
    EXPECT_TRUE(found) << nps;
    EXPECT_EQ(capture_stdout([] { poll_search(); }), "");  // just printed
    last_info_time = get_ms() - 4000;
    EXPECT_EQ(capture_stdout([] { poll_search(); }), "");
    r.uci_output = false;
    begin_search(r);
    last_info_time = get_ms() - 6000;
    EXPECT_EQ(capture_stdout([] { poll_search(); }), "");  // console mode prints none
}

// ---- printed lines ----

static void load_pv(int count) {
    static const char* const line[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6",
                                       "b5a4", "g8f6", "e1g1", "f8e7", "f1e1", "b7b5"};
    memset(pv, 0, sizeof pv);
    for (int i = 0; i < count; i++) pv[0][i] = plain_move(line[i]);
    root_pv_length = count;
}

struct pv_case {
    const char* name;
    bool uci;
    int depth, moves, score;
    const char* expected;  // with the time masked
};
void PrintTo(const pv_case& c, std::ostream* os) { *os << c.name; }

class PrintPv : public Search, public testing::WithParamInterface<pv_case> {};

TEST_P(PrintPv, Line) {
    const pv_case& c = GetParam();
    begin_search(far_deadline(c.uci));
    iter_depth = c.depth;
    nodes = 1234;
    load_pv(c.moves);
    search_start = get_ms();
    const std::string out = capture_stdout([&] { print_pv(c.score); });
    EXPECT_EQ(c.uci ? mask_uci_time(out) : mask_console_time(out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Search, PrintPv,
    testing::Values(
        pv_case{"Centipawns", true, 3, 3, 25, "info depth 3 score cp 25 time T nodes 1234 pv e2e4 e7e5 g1f3 \n"},
        pv_case{"LastCentipawns", true, 2, 2, 32567, "info depth 2 score cp 32567 time T nodes 1234 pv e2e4 e7e5 \n"},
        pv_case{"LastNegativeCentipawns", true, 2, 2, -32567,
                "info depth 2 score cp -32567 time T nodes 1234 pv e2e4 e7e5 \n"},
        pv_case{"Mate100", true, 1, 1, 32568, "info depth 1 score mate 100 time T nodes 1234 pv e2e4 \n"},
        pv_case{"MateIn1", true, 1, 1, 32766, "info depth 1 score mate 1 time T nodes 1234 pv e2e4 \n"},
        pv_case{"MateIn1FromTheTable", true, 1, 1, 32765, "info depth 1 score mate 1 time T nodes 1234 pv e2e4 \n"},
        pv_case{"MateIn2", true, 3, 3, 32764, "info depth 3 score mate 2 time T nodes 1234 pv e2e4 e7e5 g1f3 \n"},
        pv_case{"MatedIn1", true, 2, 2, -32765, "info depth 2 score mate -1 time T nodes 1234 pv e2e4 e7e5 \n"},
        pv_case{"MatedIn2", true, 4, 4, -32763,
                "info depth 4 score mate -2 time T nodes 1234 pv e2e4 e7e5 g1f3 b8c6 \n"},
        pv_case{"MatedAtTheRoot", true, 1, 0, -32767, "info depth 1 score mate 0 time T nodes 1234 pv \n"},
        // the variation is cut at the iteration's depth
        pv_case{"DepthLimitsTheLine", true, 3, 5, 0, "info depth 3 score cp 0 time T nodes 1234 pv e2e4 e7e5 g1f3 \n"},
        pv_case{"TwelveMoves", true, 12, 12, 0,
                "info depth 12 score cp 0 time T nodes 1234 pv e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 "
                "b7b5 \n"},
        pv_case{"ConsoleCentipawns", false, 3, 3, 25, "  3      25         T      1234    e2e4 e7e5 g1f3 \n"},
        pv_case{"ConsoleMate", false, 1, 1, 32766, "  1   32766         T      1234    e2e4 \n"},
        pv_case{"ConsoleMated", false, 2, 2, -32765, "  2  -32765         T      1234    e2e4 e7e5 \n"},
        // ten moves at most at the console
        pv_case{"ConsoleTwelveMoves", false, 12, 12, -5,
                " 12      -5         T      1234    e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 \n"},
        pv_case{"ConsoleNoIteration", false, 0, 3, 0, "  0       0         T      1234    \n"}),
    [](const testing::TestParamInfo<pv_case>& i) { return std::string(i.param.name); });

// Only the root variation's own length counts: moves behind it in row 0
// belong to another line.
TEST_F(Search, PrintPvStopsAtTheRootVariationsLength) {
    iter_depth = 8;
    nodes = 1;
    load_pv(6);
    root_pv_length = 2;
    search_start = get_ms();
    EXPECT_EQ(mask_uci_time(capture_stdout([] { print_pv(7); })),
              "info depth 8 score cp 7 time T nodes 1 pv e2e4 e7e5 \n");
    pv[0][1] = 0;  // and at the first empty slot
    EXPECT_EQ(mask_uci_time(capture_stdout([] { print_pv(7); })), "info depth 8 score cp 7 time T nodes 1 pv e2e4 \n");
}

TEST_F(Search, PrintStats) {
    counters = {1, 2, 3, 4, 5, 6, 7};
    max_hist = 77;
    nodes = 3000000000LL;
    search_start = get_ms() - 2500;
    EXPECT_EQ(capture_stdout([] { print_stats(); }), "");  // nothing in UCI mode
    begin_search(far_deadline(0));
    const std::vector<std::string> lines = lines_of(capture_stdout([] { print_stats(); }));
    ASSERT_EQ(lines.size(), 3u);
    unsigned secs = 0, ms = 0;
    long long n = 0, nps = 0;
    ASSERT_EQ(sscanf(lines[0].c_str(), "Time: %u.%u  Nodes: %lld  Nps: %lld ", &secs, &ms, &n, &nps), 4) << lines[0];
    const long long elapsed = secs * 1000LL + ms;
    EXPECT_GE(elapsed, 2500);
    EXPECT_LT(elapsed, 3500);
    char expected[128];
    snprintf(expected, sizeof expected, "Time: %u.%03u  Nodes: 3000000000  Nps: %lld ", secs, ms,
             3000000000LL / elapsed * 1000);
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(lines[1], "check 1  prom 2  p7 3  single 4  mt 5  kt 0 simple 6 ");
    EXPECT_EQ(lines[2], "max hist: 77  iid_cnt: 7");

    // no time elapsed counts as one millisecond
    nodes = 1234;
    search_start = get_ms();
    const std::string quick = capture_stdout([] { print_stats(); });
    EXPECT_TRUE(quick.rfind("Time: 0.001  Nodes: 1234  Nps: 1234000 \n", 0) == 0 ||
                quick.rfind("Time: 0.002  Nodes: 1234  Nps: 617000 \n", 0) == 0)
        << quick;
}

TEST_F(Search, NodeCountBeyond32BitsInPrintPv) {
    iter_depth = 1;
    load_pv(1);
    nodes = 3000000000LL;
    search_start = get_ms();
    EXPECT_EQ(mask_uci_time(capture_stdout([] { print_pv(5); })),
              "info depth 1 score cp 5 time T nodes 3000000000 pv e2e4 \n");
    begin_search(far_deadline(0));
    EXPECT_EQ(mask_console_time(capture_stdout([] { print_pv(5); })), "  1       5         T  3000000000    e2e4 \n");
    nodes = 4294967296LL + 7;
    begin_search(far_deadline(1));
    EXPECT_EQ(mask_uci_time(capture_stdout([] { print_pv(5); })),
              "info depth 1 score cp 5 time T nodes 4294967303 pv e2e4 \n");
}

// perft keeps its own count: the search's counter is left as it was
TEST_F(Search, PerftCountsApartFromTheSearchNodes) {
    set_position(start_position);
    nodes = 3000000000LL;
    EXPECT_EQ(perft(2), 20 + 400);
    EXPECT_EQ(nodes, 3000000000LL);
}

// Over two billion nodes takes minutes: only on request.
TEST_F(Search, PerftNodesLineBeyond32Bits) {
    if (!getenv("VELMOR_SLOW_TESTS")) GTEST_SKIP() << "set VELMOR_SLOW_TESTS=1 to run";
    set_position("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1");
    const std::string out = run_command("perft 8");
    // every level counted: 14 + 191 + ... + 3009794393
    EXPECT_EQ(out.rfind("perft for depth 8\nNodes: 3200179016   time: ", 0), 0u) << out;
    long long per_sec = 0;
    unsigned secs = 0, ms = 0;
    ASSERT_EQ(sscanf(out.c_str(), "perft for depth 8\nNodes: 3200179016   time: %u.%u   Nodes/sec: %lld", &secs, &ms,
                     &per_sec),
              3)
        << out;
    EXPECT_EQ(per_sec, 3200179016LL / (secs * 1000LL + ms) * 1000);
}

// ---- iterative deepening ----

// A search as from a fresh engine (in the current mode).
static std::string think_output(const char* fen, int depth, int flags) {
    const int mode = uci_mode;
    reset_engine();
    uci_mode = mode;
    set_position(fen);
    search_request r = Search::far_deadline(mode);
    r.depth = depth;
    r.infinite = flags & infinite_flag;
    r.ponder = flags & ponder_flag;
    last_info_time = get_ms();
    return capture_stdout([&] { think(r); });
}

static std::vector<int> printed_depths(const std::string& out) {
    std::vector<int> depths;
    for (const std::string& line : lines_of(out)) {
        int d = 0;
        if (sscanf(line.c_str(), "info depth %d", &d) == 1 || sscanf(line.c_str(), "%3d  ", &d) == 1)
            depths.push_back(d);
    }
    return depths;
}

TEST_F(Search, ThinkPrintsTheLastIterationAndTheStatistics) {
    uci_mode = 0;
    std::vector<std::string> lines = lines_of(mask_console_time(think_output(start_position, 1, 0)));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 5), "  1  ");
    EXPECT_EQ(lines[1].rfind("Time: ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("check ", 0), 0u);
    EXPECT_EQ(lines[3].rfind("max hist: ", 0), 0u);

    // iterations 1 and 2 print nothing of their own; 3 is printed when it
    // completes and again as the final line
    lines = lines_of(mask_console_time(think_output(start_position, 3, 0)));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].substr(0, 5), "  3  ");
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(lines[2].rfind("Time: ", 0), 0u);

    uci_mode = 1;
    lines = lines_of(mask_uci_time(think_output(start_position, 3, 0)));
    ASSERT_EQ(lines.size(), 2u);  // no statistics in UCI mode
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(lines[0].rfind("info depth 3 score cp ", 0), 0u);
}

TEST_F(Search, ThinkWithNoDepthPrintsOneLine) {
    uci_mode = 0;
    iter_depth = 0;
    const std::vector<std::string> lines = lines_of(mask_console_time(think_output(start_position, 0, 0)));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "  0       0         T         0    ");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Time: 0\\.00[1-9]  Nodes: 0  Nps: 0 "))) << lines[1];
}

// One legal reply to check: a timed search stops after iteration 4, which
// only the final line shows; an infinite search goes on.
TEST_F(Search, ThinkEndsEarlyOnASingleReplyToCheck) {
    const char* fen = "k7/8/8/8/8/8/6P1/r6K w - - 0 1";
    EXPECT_EQ(printed_depths(think_output(fen, 8, 0)), (std::vector<int>{3, 4}));
    EXPECT_EQ(printed_depths(think_output(fen, 8, infinite_flag)), (std::vector<int>{3, 4, 5, 6, 7, 8, 8}));
    EXPECT_EQ(printed_depths(think_output(fen, 8, ponder_flag)), (std::vector<int>{3, 4, 5, 6, 7, 8, 8}));
    // a single legal move out of check ends nothing
    EXPECT_EQ(printed_depths(think_output("k7/8/8/8/p7/8/P4q2/7K w - - 0 1", 6, 0)).back(), 6);
}

// Row 0 holds the move to play and the reply when think returns; a new
// search starts from an empty variation.
TEST_F(Search, ThinkLeavesTheVariationInRowZero) {
    think_output("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, 0);
    EXPECT_EQ(std::string(move_text(pv[0][0])), "a1a8");
    EXPECT_EQ(root_pv_length, 1);
    think_output(start_position, 4, 0);
    EXPECT_GE(root_pv_length, 2);
    EXPECT_LE(root_pv_length, 4);
    reset_search();
    EXPECT_EQ(root_pv_length, 0);
    EXPECT_EQ(pv[0][0], 0);
    EXPECT_EQ(nodes, 0);
    EXPECT_EQ(ply_info[0].material, 8460);
}
