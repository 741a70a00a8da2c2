// Perft against the standard suite, a checked walk that keeps the position's
// invariants at every node, and the perft command's input handling.
//
// perft counts every legal node of every level, so its count for depth d is
// the sum of the suite's leaf counts for depths 1..d.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "support/engine_process.h"

using namespace velmor_test;

namespace {

// Shallower under a sanitizer (gcc's macro, clang's __has_feature) and in
// debug builds, which check the position after every make and unmake.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOR_PERFT_SHALLOW 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VELMOR_PERFT_SHALLOW) || !defined(NDEBUG)
constexpr int suite_depth = 3;
constexpr int walk_depth = 2;
#else
constexpr int suite_depth = 4;
constexpr int walk_depth = 3;
#endif

struct perft_case {
    std::string fen;
    std::map<int, int64_t> leaves;  // by depth
    int line = 0;
};

// Board, side, castling and e.p. fields: what identifies a suite position.
std::string fen_key(const std::string& fen) {
    std::istringstream in(fen);
    std::string a, b, c, d;
    in >> a >> b >> c >> d;
    return a + " " + b + " " + c + " " + d;
}

std::vector<perft_case> read_epd(const std::string& path) {
    std::vector<perft_case> out;
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        n++;
        if (line.empty() || line[0] == '#') continue;
        perft_case c;
        c.line = n;
        size_t semi = line.find(';');
        c.fen = line.substr(0, semi);
        while (!c.fen.empty() && c.fen.back() == ' ') c.fen.pop_back();
        while (semi != std::string::npos) {
            size_t next = line.find(';', semi + 1);
            std::istringstream field(
                line.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1));
            std::string tag;
            int64_t count;
            if (field >> tag >> count && tag.size() >= 2 && tag[0] == 'D') c.leaves[std::stoi(tag.substr(1))] = count;
            semi = next;
        }
        out.push_back(c);
    }
    return out;
}

std::vector<std::string> supplement_conflicts;

// The standard suite, its gaps filled from the supplement.
const std::vector<perft_case>& suite() {
    static const std::vector<perft_case> cases = [] {
        std::vector<perft_case> all = read_epd(std::string(VELMOR_TEST_DATA) + "/perft/standard.epd");
        for (const perft_case& extra : read_epd(std::string(VELMOR_TEST_DATA) + "/perft/supplement.epd"))
            for (perft_case& c : all)
                if (fen_key(c.fen) == fen_key(extra.fen))
                    for (auto [depth, count] : extra.leaves) {
                        auto [it, added] = c.leaves.emplace(depth, count);
                        if (!added && it->second != count)
                            supplement_conflicts.push_back("depth " + std::to_string(depth) + ": " + c.fen);
                    }
        return all;
    }();
    return cases;
}

const perft_case* find_case(const std::string& fen) {
    for (const perft_case& c : suite())
        if (fen_key(c.fen) == fen_key(fen)) return &c;
    return nullptr;
}

// Sum of the leaf counts for depths 1..depth, or -1 when one is missing.
int64_t cumulative(const perft_case& c, int depth) {
    int64_t sum = 0;
    for (int d = 1; d <= depth; d++) {
        auto it = c.leaves.find(d);
        if (it == c.leaves.end()) return -1;
        sum += it->second;
    }
    return sum;
}

// Leaf counts per legal root move, one "move: count" line each (the form
// stockfish's "go perft" prints, so the two can be compared by eye).
std::string split(int depth) {
    ply_info[ply].moves_start = 0;
    std::string out;
    int64_t total = 0;
    for (int m : legal_moves()) {
        make_move(m);
        const int64_t n = leaves_below(depth - 1);
        unmake_move(m);
        total += n;
        out += std::string(move_text(m)) + ": " + std::to_string(n) + "\n";
    }
    return out + "total: " + std::to_string(total) + "\n";
}

// A perft written without generate_evasions: every pseudo-legal move is made
// and filtered by the check test. At every node it checks the position's
// self-test, the incremental key and that unmake restores board, fields and
// list contents.
struct checked_walk {
    int64_t count = 0;
    std::string fault;

    void walk(int depth) {
        if (depth == 0 || !fault.empty()) return;
        ply_info[ply].moves_start = 0;
        generate_moves();
        for (int m : listed_moves()) {
            position_t before = position;
            const int ply0 = ply;
            make_move(m);
            if (!position_is_ok() || hash_key != compute_key()) note("after make", m);
            if (!in_check(xside)) {
                count++;
                walk(depth - 1);
            }
            unmake_move(m);
            if (ply != ply0 || memcmp(before.board_cells, position.board_cells, sizeof before.board_cells) != 0 ||
                before.castle != castle || before.side != side || before.xside != xside ||
                before.enpassant != enpassant || before.fifty != fifty || before.total_ply != total_ply ||
                before.hash_key != hash_key || !position_is_ok())
                note("after unmake", m);
            if (!fault.empty()) return;
        }
    }
    void note(const char* where, int m) {
        if (fault.empty()) fault = std::string(where) + " " + move_text(m);
    }
};

std::string case_name(const testing::TestParamInfo<int>& info) {
    return "line" + std::to_string(suite()[info.param].line);
}

std::vector<int> case_indexes() {
    std::vector<int> out;
    for (size_t i = 0; i < suite().size(); i++) out.push_back((int)i);
    return out;
}

class StandardSuite : public testing::TestWithParam<int> {
protected:
    void SetUp() override { start_engine(); }
    const perft_case& c() const { return suite()[GetParam()]; }
};

using Perft = EngineTest;

}  // namespace

TEST_F(Perft, SuiteDataIsComplete) {
    ASSERT_EQ(suite().size(), 128u);
    EXPECT_TRUE(supplement_conflicts.empty()) << supplement_conflicts.front();
    for (const perft_case& c : suite()) EXPECT_GE(cumulative(c, 4), 0) << "line " << c.line << ": " << c.fen;
}

TEST_P(StandardSuite, CountsEveryLevel) {
    for (int d = 1; d <= suite_depth; d++) {
        int64_t want = cumulative(c(), d);
        ASSERT_GE(want, 0) << "no count for depth " << d;
        set_position(c().fen.c_str());
        ply = 0;
        int64_t got = perft_nodes(d);
        EXPECT_EQ(ply, 0);
        if (got != want) {
            set_position(c().fen.c_str());
            ADD_FAILURE() << c().fen << "\ndepth " << d << ": " << got << " nodes, want " << want << " (leaves "
                          << c().leaves.at(d) << ")\nper move at depth " << d << ":\n"
                          << split(d);
            return;
        }
    }
}

// The checked walk agrees with perft, so generate_evasions keeps exactly the
// legal moves of every position in check on the way.
TEST_P(StandardSuite, WalkKeepsInvariants) {
    set_position(c().fen.c_str());
    ply = 0;
    checked_walk w;
    w.walk(walk_depth);
    ASSERT_EQ(w.fault, "") << c().fen;
    set_position(c().fen.c_str());
    ply = 0;
    EXPECT_EQ(perft_nodes(walk_depth), w.count) << c().fen;
    EXPECT_EQ(w.count, cumulative(c(), walk_depth)) << c().fen;
}

INSTANTIATE_TEST_SUITE_P(Perft, StandardSuite, testing::ValuesIn(case_indexes()), case_name);

// ---------------------------------------------------------------- edge cases

TEST_F(Perft, EdgeCases) {
    set_position(start_fen);
    ply = 0;
    EXPECT_EQ(perft_nodes(0), 0);
    EXPECT_EQ(perft_nodes(-1), 0);
    EXPECT_EQ(perft_nodes(-1000000), 0);
    EXPECT_EQ(perft_nodes(1), 20);
    EXPECT_EQ(perft_nodes(2), 420);
    EXPECT_EQ(perft_nodes(3), 9322);
    EXPECT_EQ(ply, 0);
    EXPECT_EQ(hash_key, compute_key());

    // mated positions count nothing at any depth
    for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -",
                            "R5k1/5ppp/8/8/8/8/8/6K1 b - -", "7k/5KQ1/8/8/8/8/8/8 b - -"}) {
        set_position(fen);
        ply = 0;
        for (int d = 1; d <= 3; d++) EXPECT_EQ(perft_nodes(d), 0) << fen << " depth " << d;
    }
    // stalemate too
    set_position("7k/5Q2/6K1/8/8/8/8/8 b - -");
    ply = 0;
    EXPECT_EQ(perft_nodes(4), 0);
}

// In check, perft expands through generate_evasions; the count must equal
// the one found by filtering every pseudo-legal move.
TEST_F(Perft, InCheckMatchesFilteredMoves) {
    const char* fens[] = {
        "4k3/8/8/8/1b6/8/8/R3K2R w KQ -",
        "k3r3/8/8/8/2B5/8/8/4K1N1 w - -",
        "8/8/8/6k1/4p3/8/8/2B1K3 b - d3",
        "r3k2r/p1pp1pb1/bn2Qnp1/2qPN3/1p2P3/2N5/PPPBBPPP/R3K2R b KQkq -",
        "rnbqkbnr/ppp1pppp/8/1B1p4/4P3/8/PPPP1PPP/RNBQK1NR b KQkq -",
    };
    for (const char* fen : fens) {
        set_position(fen);
        ASSERT_EQ(in_check(side), 1) << fen;
        for (int d = 1; d <= 3; d++) {
            set_position(fen);
            ply = 0;
            checked_walk w;
            w.walk(d);
            ASSERT_EQ(w.fault, "") << fen;
            set_position(fen);
            ply = 0;
            EXPECT_EQ(perft_nodes(d), w.count) << fen << " depth " << d;
        }
    }
}

// The depth argument: strtol read, clamped to int, then 0 to 50; anything
// else is refused or counted as depth 0.
TEST_F(Perft, Command) {
    const std::string none = "perft: no depth from 0 to 50 given, counting depth 0\n";
    const std::string depth0 = "perft for depth 0\nNodes: 0   time: <t>   Nodes/sec: <t>\n";
    const std::string depth2 = "perft for depth 2\nNodes: 420   time: <t>   Nodes/sec: <t>\n";
    struct {
        const char* fen;
        const char* line;
        std::string out;
    } cases[] = {
        {start_fen, "perft 3", "perft for depth 3\nNodes: 9322   time: <t>   Nodes/sec: <t>\n"},
        {start_fen, "perft 1", "perft for depth 1\nNodes: 20   time: <t>   Nodes/sec: <t>\n"},
        {start_fen, "perft 2", depth2},
        {start_fen, "perft 0", depth0},
        {start_fen, "perft 2 more", depth2},
        {start_fen, "perft 2x", depth2},
        {start_fen, "perft", none + depth0},
        {start_fen, "perft x", none + depth0},
        {start_fen, "perft -1", none + depth0},
        {start_fen, "perft -2147483649", none + depth0},
        {start_fen, "perft -4294967295", none + depth0},
        {start_fen, "perft 51", "perft: depth 51 is too deep, at most 50\n"},
        {start_fen, "perft 99999999", "perft: depth 99999999 is too deep, at most 50\n"},
        {start_fen, "perft 2147483648", "perft: depth 2147483648 is too deep, at most 50\n"},
        // a number that wraps to 3 in 32 bits must not count depth 3
        {start_fen, "perft 4294967299", "perft: depth 4294967299 is too deep, at most 50\n"},
        {start_fen, "perft 99999999999999999999999", "perft: depth 9223372036854775807 is too deep, at most 50\n"},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", "perft 3",
         "perft for depth 3\nNodes: 0   time: <t>   Nodes/sec: <t>\n"},
        // a castling right without its rook counts as none (stockfish agrees)
        {"4k3/8/8/8/8/8/8/4K2N w K - 0 1", "perft 3", "perft for depth 3\nNodes: 362   time: <t>   Nodes/sec: <t>\n"},
        {"8/8/8/8/8/8/8/4K3 w - -", "perft 2", "Error, position not playable: needs exactly one king of each colour\n"},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        std::string out = run_command(c.line);
        EXPECT_EQ(mask_times(out), c.out) << c.fen << " / " << c.line;
        EXPECT_EQ(ply, 0) << c.line;
        EXPECT_TRUE(position_is_ok()) << c.line;
    }
    set_position(start_fen);
}

// ---------------------------------------------------------------- deep counts

namespace {

// Minutes, not seconds: run by `make perft-deep` (VELMOR_DEEP_PERFT=1).
void expect_deep_count(const char* fen, int depth) {
    const char* env = getenv("VELMOR_DEEP_PERFT");
    if (!env || std::string(env) != "1") GTEST_SKIP() << "set VELMOR_DEEP_PERFT=1 for the deep counts";
    const perft_case* c = find_case(fen);
    ASSERT_NE(c, nullptr) << fen;
    int64_t want = cumulative(*c, depth);
    ASSERT_GE(want, 0) << "no count for depth " << depth;
    set_position(fen);
    ply = 0;
    int64_t got = perft_nodes(depth);
    if (got != want) {
        set_position(fen);
        ADD_FAILURE() << fen << "\ndepth " << depth << ": " << got << " nodes, want " << want << "\nper move:\n"
                      << split(depth);
    }
}

}  // namespace

TEST_F(Perft, DeepStartPositionTo6) { expect_deep_count("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 6); }

TEST_F(Perft, DeepMiddleGameTo5) {
    expect_deep_count("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5);
}

TEST_F(Perft, DeepRookPawnEndgameTo6) { expect_deep_count("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 6); }
