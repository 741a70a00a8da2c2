// Geometry and attack tests, the three generators and their orders, check
// detection, the exchange tables and quicksee.
#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace velmor_test;

namespace {

// The list the generator writes at the current ply (from entry 0).
std::vector<int> generated(void (*gen)()) {
    ply_info[ply].moves_start = 0;
    if (gen == generate_evasions) evaluate();
    gen();
    return listed_moves();
}

std::string texts(const std::vector<int>& moves) {
    std::string out;
    for (int m : moves) {
        if (!out.empty()) out += ' ';
        out += move_text(m);
    }
    return out;
}

std::set<int> legal_of(const std::vector<int>& moves) {
    std::set<int> out;
    for (int m : moves)
        if (is_legal(m)) out.insert(m);
    return out;
}

// Whether the piece on from attacks target on the current board, by walking.
bool piece_attacks(int from, int target) {
    int p = board[from], kind = p & 7;
    int d = target - from;
    int df = (target & 15) - (from & 15), dr = (target >> 4) - (from >> 4);
    switch (kind) {
        case PAWN: return (p == 1 ? dr == 1 : dr == -1) && (df == 1 || df == -1);
        case KNIGHT: return (abs(df) == 1 && abs(dr) == 2) || (abs(df) == 2 && abs(dr) == 1);
        case KING: return d != 0 && abs(df) <= 1 && abs(dr) <= 1;
        default: break;
    }
    bool diag = abs(df) == abs(dr) && df != 0, line = (df == 0) != (dr == 0);
    if (!((diag && (kind == BISHOP || kind == QUEEN)) || (line && (kind == ROOK || kind == QUEEN)))) return false;
    int step = (df > 0) - (df < 0) + 16 * ((dr > 0) - (dr < 0));
    for (int t = from + step; t != target; t += step)
        if (board[t] != empty) return false;
    return true;
}

// Group of a move in the generator's order, or -1.
int group_in_moves(int m) {
    int kind = board[move_from(m)] & 7;
    if (kind == KING) return (m & move_castle) ? 1 : 0;
    static const int by_kind[7] = {-1, 2, 3, 4, 5, 6, 0};
    return by_kind[kind];
}
int group_in_captures(int m) {
    static const int by_kind[7] = {-1, 5, 1, 2, 3, 4, 0};
    return by_kind[board[move_from(m)] & 7];
}
int group_in_evasions(int m) { return group_in_captures(m); }

// Moves come grouped by piece kind in the given group order, each piece's
// moves together, pieces in piece-list order.
::testing::AssertionResult ordered(const std::vector<int>& moves, int (*group)(int)) {
    int last_group = -1, last_from = -1;
    std::set<int> done_from;
    for (int m : moves) {
        int g = group(m), from = move_from(m);
        if (g < last_group) return ::testing::AssertionFailure() << move_text(m) << " out of kind order";
        if (from != last_from) {
            if (done_from.count(from)) return ::testing::AssertionFailure() << move_text(m) << " not grouped by piece";
            if (last_from >= 0 && g == last_group && (board[from] & 7) != KING) {
                // the piece on from must come after last_from in its list
                bool after = false;
                for (int s = next_list[last_from]; s <= 127; s = next_list[s])
                    if (s == from) after = true;
                if (!after) return ::testing::AssertionFailure() << move_text(m) << " out of list order";
            }
            done_from.insert(from);
        }
        last_group = g;
        last_from = from;
    }
    return ::testing::AssertionSuccess();
}

// The move word says what the board says.
::testing::AssertionResult well_formed(int m) {
    int from = move_from(m), to = move_to(m), p = board[from], kind = p & 7, v = board[to];
    int s = side;
    auto fail = [&](const char* why) { return ::testing::AssertionFailure() << move_text(m) << ": " << why; };
    if (m & 0xff000000) return fail("high bits");
    if (!square_is_ok(from) || !square_is_ok(to)) return fail("off board");
    if ((p >> 3) != s || p == empty) return fail("not the mover's piece");
    if ((v >> 3) == s) return fail("onto own piece");
    int promo = m & promo_mask;
    if (promo && (promo & (promo - 1))) return fail("two promotion bits");
    bool pawn = kind == PAWN;
    if (bool(m & move_pawn) != pawn) return fail("pawn flag");
    bool ep = pawn && v == empty && (to & 15) != (from & 15);
    if (bool(m & move_ep) != ep) return fail("e.p. flag");
    if (ep && to != enpassant) return fail("e.p. square");
    if (bool(m & move_capture) != (v != empty || ep)) return fail("capture flag");
    bool last_rank = pawn && (to >> 4) == (s == 0 ? 7 : 0);
    if (bool(promo) != last_rank) return fail("promotion bits");
    bool castling = kind == KING && abs(to - from) == 2;
    if (bool(m & move_castle) != castling) return fail("castling flag");
    return ::testing::AssertionSuccess();
}

using MoveGen = EngineTest;

}  // namespace

// ---------------------------------------------------------------- geometry

TEST_F(MoveGen, DeltaTableEntries) {
    struct {
        int diff, mask, step;
    } cases[] = {
        {0, 0, 0},
        {33, 4, 0},
        {14, 4, 0},
        {31, 4, 0},
        {-18, 4, 0},
        {16, 16 | 32 | 64, -16},
        {-16, 16 | 32 | 64, 16},
        {1, 16 | 32 | 64, -1},
        {15, 2 | 8 | 32 | 64, -15},
        {17, 2 | 8 | 32 | 64, -17},
        {-15, 1 | 8 | 32 | 64, 15},
        {-17, 1 | 8 | 32 | 64, 17},
        {32, 16 | 32, -16},
        {7, 16 | 32, -1},
        {34, 8 | 32, -17},
        {119, 8 | 32, -17},  // h8 - a1
        {-119, 8 | 32, 17},
        {105, 8 | 32, -15},   // a8 - h1
        {112, 16 | 32, -16},  // a8 - a1
        {9, 0, 0},            // a2 - h1: no line
        {2, 16 | 32, -1},
        {35, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(delta_table[c.diff].attack_mask, c.mask) << c.diff;
        EXPECT_EQ(delta_table[c.diff].step, c.step) << c.diff;
    }
    // a queen bit never stands alone, a knight bit never with another
    for (int d = -119; d <= 119; d++) {
        int m = delta_table[d].attack_mask;
        if (m & 32) {
            EXPECT_TRUE(m & (8 | 16)) << d;
        }
        if (m & 4) {
            EXPECT_EQ(m, 4) << d;
        }
    }
}

TEST_F(MoveGen, KingDistance) {
    struct {
        const char *a, *b;
        int d;
    } cases[] = {{"a1", "h8", 7}, {"a1", "b2", 1}, {"e4", "e4", 0}, {"h1", "a2", 7}, {"a1", "b3", 2},
                 {"b1", "a2", 1}, {"a1", "a8", 7}, {"h1", "b8", 7}, {"d4", "f5", 2}};
    for (const auto& c : cases) EXPECT_EQ(king_distance[abs(sq(c.a) - sq(c.b))], c.d) << c.a << c.b;
}

TEST_F(MoveGen, AttackedAndInCheck) {
    struct {
        const char* fen;
        int by;
        const char* square;
        int want;
    } cases[] = {
        {start_fen, 0, "f3", 1},
        {start_fen, 0, "e4", 0},
        {start_fen, 0, "h3", 1},
        {start_fen, 1, "f6", 1},
        {start_fen, 1, "e5", 0},
        {start_fen, 0, "e2", 1},  // own pieces' squares count
        {"7k/8/8/8/P7/8/8/R3K3 w - -", 0, "a8", 0},
        {"7k/8/8/8/P7/8/8/R3K3 w - -", 0, "a4", 1},
        {"7k/8/8/8/P7/8/8/R3K3 w - -", 0, "b5", 1},
        {"7k/8/8/8/8/8/8/R3K3 w - -", 0, "a8", 1},
        {"7k/8/8/8/8/8/8/R3K3 w - -", 0, "h1", 0},  // the king stops the rank
        {"7k/8/8/8/8/8/8/4K3 w - -", 0, "e1", 1},   // the king's own square
        {"7k/8/8/8/8/8/8/4K3 w - -", 0, "f2", 1},
        {"7k/8/8/8/8/8/8/4K3 w - -", 0, "e3", 0},
        {"7k/8/8/8/8/8/8/4K3 w - -", 1, "g7", 1},
        {"7k/8/8/8/4P3/8/8/K7 w - -", 0, "d5", 1},
        {"7k/8/8/8/4P3/8/8/K7 w - -", 0, "f5", 1},
        {"7k/8/8/8/4P3/8/8/K7 w - -", 0, "e5", 0},
        {"7k/8/8/8/4P3/8/8/K7 w - -", 0, "d3", 0},
        {"7k/8/8/4p3/8/8/8/K7 w - -", 1, "d4", 1},
        {"7k/8/8/4p3/8/8/8/K7 w - -", 1, "f4", 1},
        {"7k/8/8/4p3/8/8/8/K7 w - -", 1, "f6", 0},
        {"6nk/8/8/8/8/8/8/K7 w - -", 1, "f6", 1},
        {"6nk/8/8/8/8/8/8/K7 w - -", 1, "e7", 1},
        {"6nk/8/8/8/8/8/8/K7 w - -", 1, "g6", 0},
        {"7k/8/8/8/8/8/8/B3K3 w - -", 0, "h8", 1},
        {"7k/8/8/8/3P4/8/8/B3K3 w - -", 0, "h8", 0},
        {"7k/8/8/8/3P4/8/8/B3K3 w - -", 0, "d4", 1},
        {"7k/8/8/8/3p4/8/8/B3K3 w - -", 0, "e5", 0},
        {"7k/8/8/8/8/8/8/4K2q w - -", 1, "a8", 1},
        {"7k/8/8/8/8/8/8/4K2q w - -", 1, "a1", 0},
        {"7k/8/8/8/8/8/8/4K2q w - -", 1, "h7", 1},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        EXPECT_EQ(attacked(c.by, sq(c.square)), c.want) << c.fen << " by " << c.by << " on " << c.square;
    }

    struct {
        const char* fen;
        int white, black;
    } checks[] = {
        {start_fen, 0, 0},
        {"4k3/8/8/8/8/8/8/4K2r w - -", 1, 0},
        {"4k3/8/8/8/8/3n4/8/4K3 w - -", 1, 0},
        {"4k3/3P4/8/8/8/8/8/4K3 b - -", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 b - -", 0, 0},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", 0, 0},
    };
    for (const auto& c : checks) {
        set_position(c.fen);
        EXPECT_EQ(in_check(0), c.white) << c.fen;
        EXPECT_EQ(in_check(1), c.black) << c.fen;
    }
}

TEST_F(MoveGen, GivesCheckCases) {
    struct {
        const char* fen;
        const char* before;
        const char* move;
        int want;
        int really;  // whether the opponent is in check after the move
    } cases[] = {
        {"3k4/8/8/8/8/3B4/8/3RK3 w - -", "", "d3e4", 1, 1},  // discovered by the rook
        {"3k4/8/8/8/8/3B4/8/3RK3 w - -", "", "d3c2", 1, 1},
        {"3k4/8/8/8/8/3P4/8/3RK3 w - -", "", "d3d4", 0, 0},  // stays on the line
        {"8/1P6/8/8/8/8/8/1k2K3 w - -", "", "b7b8q", 1, 1},  // through the square it left
        {"8/1P6/8/8/8/8/8/1k2K3 w - -", "", "b7b8r", 1, 1},
        {"8/1P6/8/8/8/8/8/1k2K3 w - -", "", "b7b8n", 0, 0},
        {"8/1P6/8/8/8/8/8/1k2K3 w - -", "", "b7b8b", 0, 0},
        {"4k3/8/8/8/4N3/8/8/4K3 w - -", "", "e4f6", 1, 1},
        {"4k3/8/8/8/4N3/8/8/4K3 w - -", "", "e4d6", 1, 1},
        {"4k3/8/8/8/4N3/8/8/4K3 w - -", "", "e4c5", 0, 0},
        {"4k3/8/3P4/8/8/8/8/4K3 w - -", "", "d6d7", 1, 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "", "a1a8", 1, 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", "", "a1a7", 0, 0},
        {"4k3/8/8/8/8/8/4R3/K7 w - -", "", "e2e5", 1, 1},
        {"4k3/8/8/8/8/8/4R3/K7 w - -", "", "e2e3", 1, 1},
        {"4k3/8/8/4p3/8/8/4R3/K7 w - -", "", "e2e4", 0, 0},  // blocked
        {"4k3/8/8/8/8/8/4K3/4R3 w - -", "", "e2d2", 1, 1},   // the king uncovers
        {"4k3/8/8/8/8/8/4K3/4R3 w - -", "", "e2e3", 0, 0},
        {"4k3/8/8/8/4r3/4n3/8/4K3 b - -", "", "e3g4", 1, 1},  // black uncovers
        {"4k3/8/8/8/4r3/4n3/8/4K3 b - -", "", "e3c2", 1, 1},
        // a queen uncovers along a diagonal and along a file
        {"7k/8/8/8/8/8/1N6/Q3K3 w - -", "", "b2d3", 1, 1},
        {"7k/8/8/8/8/8/1N6/Q3K3 w - -", "", "b2c4", 1, 1},
        {"7k/6p1/8/8/8/8/1N6/Q3K3 w - -", "", "b2d3", 0, 0},  // g7 still shields h8
        {"q3k3/1n6/8/8/8/8/8/7K b - -", "", "b7d6", 1, 1},
        {"3k4/8/8/8/8/3N4/8/3QK3 w - -", "", "d3f4", 1, 1},
        // the two checks it does not see: the castling rook, and a line
        // opened by the pawn taken en passant
        {"5k2/8/8/8/8/8/8/4K2R w K -", "", "e1g1", 0, 1},
        {"8/3p4/8/R3P2k/8/8/8/4K3 b - -", "d7d5", "e5d6", 0, 1},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        play_all(c.before);
        ply_info[ply].moves_start = 0;
        int m = parse_move(c.move);
        ASSERT_NE(m, 0) << c.fen << " " << c.move;
        EXPECT_EQ(gives_check(m), c.want) << c.fen << " " << c.move;
        make_move(m);
        EXPECT_EQ(in_check(side), c.really) << c.fen << " " << c.move;
        unmake_move(m);
    }
}

// ---------------------------------------------------------------- generate_moves

TEST_F(MoveGen, GenerateMovesOrder) {
    struct {
        const char* fen;
        const char* before;
        const char* list;
    } cases[] = {
        {start_fen, "",
         "h2h3 h2h4 g2g3 g2g4 f2f3 f2f4 e2e3 e2e4 d2d3 d2d4 c2c3 c2c4 b2b3 b2b4 a2a3 a2a4 g1f3 g1h3 b1a3 b1c3"},
        // promotion captures before promotion pushes, queen knight rook bishop
        {"r3k3/1P6/8/8/8/8/8/4K3 w - -", "",
         "e1d1 e1f1 e1e2 e1d2 e1f2 b7a8q b7a8n b7a8r b7a8b b7b8q b7b8n b7b8r b7b8b"},
        // black captures toward the a-file (-17) first
        {"4k3/8/8/8/8/8/1p6/R1N1K3 b - -", "",
         "e8d8 e8f8 e8e7 e8f7 e8d7 b2a1q b2a1n b2a1r b2a1b b2c1q b2c1n b2c1r b2c1b b2b1q b2b1n b2b1r b2b1b"},
        // e.p. at the place of the +15 capture step
        {"4k3/3p4/8/4P3/8/8/8/4K3 b - -", "d7d5", "e1d1 e1f1 e1e2 e1d2 e1f2 e5d6 e5e6"},
        // blocked double push
        {"4k3/8/8/8/4p3/8/4P3/4K3 w - -", "", "e1d1 e1f1 e1d2 e1f2 e2e3"},
        // a pinned knight and king steps onto attacked squares are listed
        {"3rk3/4r3/8/8/8/8/4N3/4K3 w - -", "", "e1d1 e1f1 e1d2 e1f2 e2c3 e2d4 e2f4 e2g3 e2g1 e2c1"},
        // castling right after the king steps, short first
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "",
         "e1d1 e1f1 e1e2 e1d2 e1f2 e1g1 e1c1 h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 a1b1 a1c1 a1d1 a1a2 "
         "a1a3 a1a4 a1a5 a1a6 a1a7 a1a8"},
        // sliders walk nearest first and end on a capture or their own piece
        {"4k3/8/3P4/8/3R1n2/8/8/4K3 w - -", "",
         "e1d1 e1f1 e1e2 e1d2 e1f2 d6d7 d4c4 d4b4 d4a4 d4e4 d4f4 d4d5 d4d3 d4d2 d4d1"},
        // kinds in order king, pawns, knights, bishops, rooks, queens
        {"k7/8/8/8/8/8/P7/QRBNK3 w - -", "",
         "e1f1 e1e2 e1d2 e1f2 a2a3 a2a4 d1b2 d1c3 d1e3 d1f2 c1b2 c1a3 c1d2 c1e3 c1f4 c1g5 c1h6 b1b2 b1b3 b1b4 "
         "b1b5 b1b6 b1b7 b1b8 a1b2 a1c3 a1d4 a1e5 a1f6 a1g7 a1h8"},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        play_all(c.before);
        std::vector<int> moves = generated(generate_moves);
        EXPECT_EQ(texts(moves), c.list) << c.fen;
        for (int m : moves) EXPECT_TRUE(well_formed(m)) << c.fen;
    }

    // words of the first case
    set_position(start_fen);
    std::vector<int> start = generated(generate_moves);
    ASSERT_EQ(start.size(), 20u);
    EXPECT_EQ(start[0], 0x401727);
    EXPECT_EQ(start[1], 0x401737);
    EXPECT_EQ(start[16], 0x000625);
    set_position("r3k3/1P6/8/8/8/8/8/4K3 w - -");
    std::vector<int> promo = generated(generate_moves);
    ASSERT_EQ(promo.size(), 13u);
    const int want[8] = {0x586170, 0x516170, 0x546170, 0x526170, 0x486171, 0x416171, 0x446171, 0x426171};
    for (int i = 0; i < 8; i++) EXPECT_EQ(promo[5 + i], want[i]) << i;
    set_position("4k3/3p4/8/4P3/8/8/8/4K3 b - -");
    play("d7d5");
    EXPECT_EQ(generated(generate_moves)[5], 0x704453);
}

// Castling needs its right, king and rook on their squares, empty squares
// between them, no check and an unattacked square to pass; the square the
// king lands on is left to the legality test. The right itself is kept as
// read, backed by pieces or not.
TEST_F(MoveGen, CastlingConditions) {
    struct {
        const char* fen;
        int castle;
        const char* castlings;  // castling moves generated, in order
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 15, "e1g1 e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", 15, "e8g8 e8c8"},
        {"4k3/8/8/8/8/8/7b/4K2R w K -", 1, "e1g1"},   // g1 attacked: generated, rejected later
        {"4k3/8/8/8/8/7b/8/4K2R w K -", 1, ""},       // f1 attacked
        {"4k3/8/8/8/1b6/8/8/4K2R w K -", 1, ""},      // in check
        {"4k3/8/8/8/8/8/8/4K1NR w K -", 1, ""},       // g1 occupied
        {"4k3/8/8/8/8/8/8/4KB1R w K -", 1, ""},       // f1 occupied
        {"4k3/8/8/8/8/8/b7/R3K3 w Q -", 2, "e1c1"},   // b1 attacked
        {"4k3/8/8/8/8/8/1b6/R3K3 w Q -", 2, "e1c1"},  // c1 attacked
        {"3rk3/8/8/8/8/8/8/R3K3 w Q -", 2, ""},       // d1 attacked
        {"4k3/8/8/8/8/8/8/RN2K3 w Q -", 2, ""},       // b1 occupied
        {"r3k2r/8/8/8/8/8/8/4K3 b kq -", 12, "e8g8 e8c8"},
        {"r3k2r/8/8/8/8/8/8/4KR2 b kq -", 12, "e8c8"},
        {"r3k2r/8/8/8/8/8/8/1R2K3 b kq -", 12, "e8g8 e8c8"},  // b8 attacked
        {"r3k2r/8/8/8/8/8/8/3RK3 b kq -", 12, "e8g8"},
        {"r3k2r/8/8/8/8/8/8/4K3 w kq -", 12, ""},  // only the side to move castles
        // rights without their pieces
        {"4k3/8/8/8/8/8/8/4K3 w KQkq -", 15, ""},
        {"4k3/8/8/8/8/8/8/4K3 b KQkq -", 15, ""},
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq -", 15, ""},
        {"r3k2r/8/8/8/8/8/8/4K2R w KQkq -", 15, "e1g1"},
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq -", 15, "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2n w KQkq -", 15, "e1c1"},
        {"r3k2r/8/8/8/8/8/8/R3K2B w KQkq -", 15, "e1c1"},
        {"4k3/8/8/8/8/8/8/4K2N w K -", 1, ""},
        {"4k3/8/8/8/8/8/8/r3K3 w Q -", 2, ""},
        {"r3k3/8/8/8/8/8/8/R3K2R b KQkq -", 15, "e8c8"},
        {"4k2r/8/8/8/8/8/8/R3K2R b KQkq -", 15, "e8g8"},
        {"r2k3r/8/8/8/8/8/8/R3K2R b KQkq -", 15, ""},
        {"r3k3/8/8/8/8/8/8/4K3 b k -", 4, ""},
        {"N3k2r/8/8/8/8/8/8/4K3 b kq -", 12, "e8g8"},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        EXPECT_EQ(castle, c.castle) << c.fen;
        std::vector<int> castlings;
        for (int m : generated(generate_moves))
            if (m & move_castle) castlings.push_back(m);
        EXPECT_EQ(texts(castlings), c.castlings) << c.fen;
    }
    set_position("4k3/8/8/8/8/8/7b/4K2R w K -");
    int m = parse_move("e1g1");
    EXPECT_EQ(m, 0x800406);
    EXPECT_FALSE(is_legal(m));
}

// ---------------------------------------------------------------- captures

TEST_F(MoveGen, GenerateCapturesOrder) {
    struct {
        const char* fen;
        const char* before;
        const char* list;
    } cases[] = {
        {start_fen, "", ""},
        {"4k2n/6P1/8/8/8/8/8/4K3 w - -", "", "g7h8q g7g8q"},
        {"4k1nn/6P1/8/8/8/8/8/4K3 w - -", "", "g7h8q"},  // no push onto an occupied square
        {"4k3/3p4/8/2P1P3/8/8/8/4K3 b - -", "d7d5", "e5d6 c5d6"},
        {"4k3/8/8/8/8/3r4/3q4/4K3 w - -", "", "e1d2"},  // defended, still listed
        // king first, pawns last
        {"4k3/8/8/8/2N5/4p3/3n1P2/4K3 w - -", "", "e1d2 c4e3 c4d2 f2e3"},
        {"7k/1Q6/8/3pR3/2B1P3/8/8/4K3 w - -", "", "c4d5 e5d5 b7d5 e4d5"},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        play_all(c.before);
        std::vector<int> moves = generated(generate_captures);
        EXPECT_EQ(texts(moves), c.list) << c.fen;
    }
    set_position("4k2n/6P1/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(generated(generate_captures), (std::vector<int>{0x586677, 0x486676}));
    set_position("4k3/8/8/8/2N5/4p3/3n1P2/4K3 w - -");
    EXPECT_EQ(generated(generate_captures), (std::vector<int>{0x100413, 0x103224, 0x103213, 0x501524}));
    set_position("4k3/3p4/8/2P1P3/8/8/8/4K3 b - -");
    play("d7d5");
    EXPECT_EQ(generated(generate_captures), (std::vector<int>{0x704453, 0x704253}));
}

// A king, knight or pawn (short of its seventh rank) of either colour on
// every square, with one enemy piece of each kind on each cell it takes on:
// the capture is listed, and the list is the captures generate_moves gives.
TEST_F(MoveGen, GenerateCapturesFindsEveryStep) {
    struct {
        char piece;
        std::vector<int> steps;
    } pieces[] = {
        {'K', {-1, 1, 16, -16, 15, 17, -15, -17}}, {'N', {14, 31, 33, 18, -14, -31, -33, -18}}, {'P', {15, 17}},
        {'k', {-1, 1, 16, -16, 15, 17, -15, -17}}, {'n', {14, 31, 33, 18, -14, -31, -33, -18}}, {'p', {-15, -17}},
    };
    const int corners[] = {0x00, 0x77, 0x07, 0x70, 0x33};
    for (const auto& pc : pieces) {
        const bool white = pc.piece < 'a', pawn = (pc.piece | 32) == 'p', king = (pc.piece | 32) == 'k';
        for (int from = 0; from < 128; from++) {
            if (!square_is_ok(from)) continue;
            if (pawn && (white ? from < 0x10 || from >= 0x60 : from < 0x20 || from >= 0x70)) continue;
            for (int d : pc.steps) {
                const int to = from + d;
                if (!square_is_ok(to)) continue;
                for (char victim : std::string(white ? "pnbrq" : "PNBRQ")) {
                    if ((victim | 32) == 'p' && (to < 0x10 || to >= 0x70)) continue;
                    std::map<int, char> cells = {{from, pc.piece}, {to, victim}};
                    for (char k : std::string(king ? (white ? "k" : "K") : "Kk"))
                        for (int c : corners)
                            if (!cells.count(c) && king_distance[abs(c - from)] > 1 && king_distance[abs(c - to)] > 1) {
                                cells[c] = k;
                                break;
                            }
                    auto letter = [&](int rank, int file) {
                        auto it = cells.find(rank * 16 + file);
                        return it == cells.end() ? '\0' : it->second;
                    };
                    const std::string fen = fen_placement(letter) + (white ? " w - -" : " b - -");
                    SCOPED_TRACE(fen);
                    set_position(fen.c_str());
                    std::multiset<int> want;
                    for (int m : generated(generate_moves))
                        if (m & move_capture) want.insert(m);
                    const std::vector<int> caps = generated(generate_captures);
                    EXPECT_EQ(std::multiset<int>(caps.begin(), caps.end()), want);
                    const int m = (from << 8) | to | move_capture | (pawn ? move_pawn : 0);
                    EXPECT_EQ(std::count(caps.begin(), caps.end(), m), 1) << move_text(m);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- evasions

TEST_F(MoveGen, FindCheckersMarks) {
    struct {
        const char* fen;
        const char* before;
        int count;
        const char* marked;
    } cases[] = {
        {"k3r3/8/8/8/2B5/8/8/4K1N1 w - -", "", 1, "e2 e3 e4 e5 e6 e7 e8"},
        {"4k3/8/8/3Q4/1b6/3n4/8/4K3 w - -", "", 2, "c3 d2 d3 b4"},
        {"k7/3R4/8/5B2/8/3n4/2P1P3/4K3 w - -", "", 1, "d3"},
        {"8/8/8/4k3/4p3/8/3P4/4K3 w - -", "d2d4", 1, "d4"},
        {"8/8/8/6k1/4p3/8/3P4/2B1K3 w - -", "d2d4", 1, "c1 d2 e3 f4"},
        {"4k3/8/8/8/r6K/8/2P5/8 w - -", "", 1, "a4 b4 c4 d4 e4 f4 g4"},
        {"4k3/8/8/8/8/8/8/4K3 w - -", "", 0, ""},
        {"4k3/8/8/8/8/8/8/q3K2r w - -", "", 2, "a1 b1 c1 d1 f1 g1 h1"},
        {"4k3/8/8/8/8/8/3p4/4K3 w - -", "", 1, "d2"},
        {"4k3/8/5P2/8/8/8/8/4K3 b - -", "", 0, ""},
        {"4k3/5P2/8/8/8/8/8/4K3 b - -", "", 1, "f7"},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        play_all(c.before);
        EXPECT_EQ(find_checkers(), c.count) << c.fen;
        std::vector<std::string> got;
        for (int s = 0; s < 128; s++)
            if (square_is_ok(s) && evasion_targets[s]) got.push_back(square_name(s));
        std::vector<std::string> want = words(c.marked);
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << c.fen;
        for (int s = 0; s < 128; s++) {
            if (!square_is_ok(s)) {
                EXPECT_EQ(evasion_targets[s], 0) << c.fen << " cell " << s;
            }
        }
    }
}

TEST_F(MoveGen, GenerateEvasionsOrder) {
    struct {
        const char* fen;
        const char* before;
        const char* list;
        const char* legal;  // the moves that survive the check test, or "=" for all
    } cases[] = {
        {"k3r3/8/8/8/2B5/8/8/4K1N1 w - -", "", "e1d1 e1f1 e1d2 e1f2 g1e2 c4e6 c4e2", "="},
        // double check: king moves only
        {"4k3/8/8/3Q4/1b6/3n4/8/4K3 w - -", "", "e1d1 e1f1 e1e2", "="},
        // a checking knight: only its square
        {"k7/3R4/8/5B2/8/3n4/2P1P3/4K3 w - -", "", "e1d1 e1f1 e1d2 f5d3 d7d3 e2d3 c2d3", "="},
        // e.p. removes the checking pawn
        {"8/8/8/4k3/4p3/8/3P4/4K3 w - -", "d2d4", "e5d5 e5f5 e5e6 e5d6 e5f6 e5f4 e5d4 e4d3", "="},
        // e.p. offered against a bishop's discovered check, rejected after
        // (h6 lies behind the king on the bishop's line: listed, and illegal)
        {"8/8/8/6k1/4p3/8/3P4/2B1K3 w - -", "d2d4", "g5f5 g5h5 g5g6 g5g4 g5f6 g5h6 g5h4 e4d3 e4e3",
         "g5f5 g5h5 g5g6 g5g4 g5f6 g5h4 e4e3"},
        // the double push to a marked square without the single push
        {"4k3/8/8/8/r6K/8/2P5/8 w - -", "", "h4h5 h4h3 h4g5 h4g3 c2c4", "="},
        // blocking on the last rank: the four promotions, queen first
        {"r6K/2P5/8/8/8/8/8/k7 w - -", "", "h8h7 h8g7 c7c8q c7c8n c7c8r c7c8b", "="},
        // the step back along the checking line is listed, and illegal
        {"k3r3/8/8/8/8/8/4K3/8 w - -", "", "e2d2 e2f2 e2e1 e2d3 e2f3 e2f1 e2d1", "e2d2 e2f2 e2d3 e2f3 e2f1 e2d1"},
        // a pinned blocker is listed, and illegal
        {"k3r3/8/8/b7/8/2N5/8/4K3 w - -", "", "e1d1 e1f1 e1d2 e1f2 c3e4 c3e2", "e1d1 e1f1 e1d2 e1f2"},
        // not in check: king steps to unattacked squares and e.p.
        {"4k3/3p4/8/4P3/8/8/8/4K3 b - -", "d7d5", "e1d1 e1f1 e1e2 e1d2 e1f2 e5d6", "="},
        {"4k3/8/8/8/8/8/3r4/4K3 w - -", "", "e1f1 e1d2", "="},
        // the king may not take a defended checker: mate, and an empty list
        {"4r2k/8/8/8/8/8/4q3/4K3 w - -", "", "", "="},
        {"7k/8/8/8/8/8/4q3/4K3 w - -", "", "e1e2", "="},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        play_all(c.before);
        std::vector<int> moves = generated(generate_evasions);
        EXPECT_EQ(texts(moves), c.list) << c.fen;
        std::vector<int> legal;
        for (int m : moves)
            if (is_legal(m)) legal.push_back(m);
        EXPECT_EQ(texts(legal), std::string(c.legal) == "=" ? c.list : c.legal) << c.fen;
        for (int m : moves) EXPECT_TRUE(well_formed(m)) << c.fen;
    }
    set_position("8/8/8/4k3/4p3/8/3P4/4K3 w - -");
    play("d2d4");
    EXPECT_EQ(generated(generate_evasions).back(), 0x703423);
}

// ---------------------------------------------------------------- exchange

TEST_F(MoveGen, ExchangeTables) {
    struct {
        int byte, next, least;
    } bytes[] = {
        {0x00, 0, 10},   {0x03, 0x02, 10}, {0x09, 0, 1},    {0x0a, 0x09, 1}, {0x11, 0, 3},
        {0x1a, 0x11, 1}, {0x1b, 0x1a, 1},  {0x22, 0x21, 5}, {0x21, 0, 5},    {0x41, 0, 10},
        {0x62, 0x41, 5}, {0x81, 0, 100},   {0x92, 0x81, 3}, {0xff, 0, 1},    {0xf8, 0xef, 1},
    };
    for (const auto& b : bytes) {
        EXPECT_EQ(next_attackers[b.byte], b.next) << std::hex << b.byte;
        EXPECT_EQ(least_attacker_value[b.byte], b.least) << std::hex << b.byte;
    }
    EXPECT_EQ(swap_gain(0x81, 0x09, 3), 0);  // a king never takes into a defended square
    EXPECT_EQ(swap_gain(0x81, 0x00, 3), 3);
    EXPECT_EQ(swap_gain(0x09, 0x21, 10), 9);
    EXPECT_EQ(swap_gain(0x11, 0x01, 5), 2);
    EXPECT_EQ(swap_gain(0x00, 0x09, 5), 0);
    EXPECT_EQ(swap_gain(0x09, 0x00, 5), 5);
    EXPECT_EQ(swap_table[1][0x09 * 256 + 0], 3);
    EXPECT_EQ(swap_table[4][0x09 * 256 + 0x21], 9);
    EXPECT_EQ(swap_table[5][0x81 * 256 + 0x09], 0);
    EXPECT_EQ(swap_table[0][0x00 * 256 + 0x09], 0);
    EXPECT_EQ(swap_table[3][0x09 * 256 + 0x00], 5);
    // every entry, against the recursive definition: the table is indexed by
    // the capturer's kind, the defenders' byte and the byte of the capturer's
    // remaining friends
    for (int kind = PAWN; kind <= KING; kind++)
        for (int i = 0; i < 65536; i++)
            if (swap_table[kind - 1][i] != swap_gain(i >> 8, i & 255, see_value[kind])) {
                ADD_FAILURE() << "kind " << kind << " bytes " << std::hex << (i >> 8) << " " << (i & 255) << ": "
                              << std::dec << int(swap_table[kind - 1][i]) << " instead of "
                              << swap_gain(i >> 8, i & 255, see_value[kind]);
                return;
            }
}

TEST_F(MoveGen, QuickseeFigures) {
    struct {
        const char* fen;
        const char* before;
        const char* move;
        int want;
    } cases[] = {
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "", "e4d5", 3},
        {"4k3/8/3p4/4p3/8/5N2/8/4K3 w - -", "", "f3e5", -2},
        {"4k3/8/3p4/R3p3/8/8/4Q3/4K3 w - -", "", "e2e5", -8},
        {"4k3/8/2n5/R3b3/8/8/8/4R1K1 w - -", "", "a5e5", 1},
        {"4k3/8/8/8/8/4p3/3p4/4K3 w - -", "", "e1d2", -99},
        // the capturer's kind leaves the byte although a second pawn attacks:
        // that pawn is valued as a queen, so the knights' recapture pays
        {"4k3/8/1n3n2/3n4/2P1P3/8/8/4K3 w - -", "", "e4d5", 2},
        {"4k3/3p4/8/4P3/8/8/8/4K3 b - -", "d7d5", "e5d6", 0},
        // queen-promotion pushes onto squares their side does not attack
        {"4k3/1P6/8/8/8/8/8/4K3 w - -", "", "b7b8q", 0},
        {"8/kP6/8/8/8/8/8/4K3 w - -", "", "b7b8q", 0},
    };
    for (const auto& c : cases) {
        set_position(c.fen);
        play_all(c.before);
        evaluate();
        ply_info[ply].moves_start = 0;
        int m = parse_move(c.move);
        ASSERT_NE(m, 0) << c.fen << " " << c.move;
        EXPECT_EQ(quicksee(m), c.want) << c.fen << " " << c.move;
    }
    set_position("4k3/8/3p4/R3p3/8/8/4Q3/4K3 w - -");
    evaluate();
    EXPECT_EQ(attack_ptr[0][sq("e5")], 0x62);
    EXPECT_EQ(attack_ptr[1][sq("e5")], 0x09);

    set_position("8/kP6/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(run_command("captures"), "generating captures ... \n b7b8q (0)\n");
}

// Boards no game reaches (pawns on the first and last ranks, castling rights
// without their pieces, made-up e.p. squares): whatever setup accepts as
// playable generates sound moves, evasions keep the legal ones, and make and
// unmake keep the position intact two plies deep.
TEST_F(MoveGen, RandomBoardsStaySound) {
    std::mt19937 rng(99);
    const char pieces[] = "PPPPNBRQppppnbrq";
    int played = 0;
    for (int i = 0; i < 400; i++) {
        char cells[64];
        for (char& c : cells) c = 0;
        cells[rng() % 64] = 'K';
        for (;;) {
            int s = (int)(rng() % 64);
            if (!cells[s]) {
                cells[s] = 'k';
                break;
            }
        }
        int extra = (int)(rng() % 24);
        for (int j = 0; j < extra; j++) {
            int s = (int)(rng() % 64);
            if (!cells[s]) cells[s] = pieces[rng() % (sizeof pieces - 1)];
        }
        std::string fen = fen_placement([&](int rank, int file) { return cells[rank * 8 + file]; });
        fen += (rng() & 1) ? " b " : " w ";
        std::string rights;
        for (char c : std::string("KQkq"))
            if (rng() & 1) rights += c;
        fen += rights.empty() ? "-" : rights;
        if (rng() % 3) fen += std::string(" ") + char('a' + rng() % 8) + char('1' + rng() % 8);
        else fen += " -";

        set_position(fen.c_str());
        ASSERT_TRUE(position_is_ok()) << fen;
        if (position_unplayable()) continue;
        played++;
        SCOPED_TRACE(fen);
        std::vector<int> moves = generated(generate_moves);
        for (int m : moves) ASSERT_TRUE(well_formed(m));
        std::vector<int> evasions = generated(generate_evasions);
        if (in_check(side)) {
            EXPECT_EQ(legal_of(evasions), legal_of(moves));
        }
        generated(generate_captures);

        int64_t walked = 0;
        for (int m : moves) {
            position_t before = position;
            make_move(m);
            ASSERT_TRUE(position_is_ok()) << "after " << move_text(m);
            if (!in_check(xside)) {
                walked++;
                std::vector<int> replies = generated(generate_moves);
                for (int r : replies) {
                    ASSERT_TRUE(well_formed(r)) << "after " << move_text(m);
                    make_move(r);
                    ASSERT_TRUE(position_is_ok()) << move_text(m) << " " << move_text(r);
                    if (!in_check(xside)) walked++;
                    unmake_move(r);
                }
            }
            unmake_move(m);
            ASSERT_TRUE(position_is_ok()) << "after unmaking " << move_text(m);
            ASSERT_EQ(memcmp(before.board_cells, position.board_cells, sizeof before.board_cells), 0) << move_text(m);
            ASSERT_EQ(before.hash_key, hash_key) << move_text(m);
            ASSERT_EQ(before.enpassant, enpassant) << move_text(m);
            ASSERT_EQ(before.castle, castle) << move_text(m);
        }
        ply = 0;
        EXPECT_EQ(perft(2), walked);
    }
    EXPECT_GT(played, 100);
    set_position(start_fen);
}

// ---------------------------------------------------------------- agreement

// Along random games: every generated word is well formed and in order, the
// captures are exactly the captures and queen promotions of the full list,
// evasions keep exactly the legal moves, find_checkers marks what a walk
// finds, and gives_check matches the check after the move but for its two
// known blind spots.
TEST_F(MoveGen, GeneratorsAgreeAlongRandomGames) {
    const char* fens[] = {
        start_fen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
        "4k3/8/8/2pP4/8/8/8/4K2R w K c6",
    };
    std::mt19937 rng(77);
    int nodes_seen = 0, checks_seen = 0;
    for (const char* fen : fens) {
        for (int game = 0; game < 5; game++) {
            set_position(fen);
            for (int step = 0; step < 40; step++) {
                SCOPED_TRACE(std::string(fen) + " game " + std::to_string(game) + " step " + std::to_string(step));
                nodes_seen++;
                std::vector<int> moves = generated(generate_moves);
                EXPECT_TRUE(ordered(moves, group_in_moves));
                std::set<int> unique(moves.begin(), moves.end());
                EXPECT_EQ(unique.size(), moves.size()) << "duplicates";
                for (int m : moves) EXPECT_TRUE(well_formed(m));

                std::vector<int> caps = generated(generate_captures);
                EXPECT_TRUE(ordered(caps, group_in_captures));
                std::multiset<int> want_caps;
                for (int m : moves) {
                    bool promo = m & promo_mask;
                    if ((m & move_capture) ? (!promo || (m & promo_queen)) : bool(m & promo_queen)) want_caps.insert(m);
                }
                EXPECT_EQ(std::multiset<int>(caps.begin(), caps.end()), want_caps);
                evaluate();
                for (int m : caps) {
                    int v = quicksee(m);
                    EXPECT_GE(v, -100);
                    EXPECT_LE(v, 100);
                }

                // checkers found by walking from every enemy piece
                int k = king_square(side), walked = 0;
                std::set<int> want_marks;
                for (int q = 0; q < 128; q++) {
                    if (!square_is_ok(q) || (board[q] >> 3) != xside || !piece_attacks(q, k)) continue;
                    walked++;
                    want_marks.insert(q);
                    int kind = board[q] & 7;
                    if (kind == BISHOP || kind == ROOK || kind == QUEEN) {
                        const int toward = delta_table[q - k].step;  // from q toward k
                        for (int t = q + toward; t != k; t += toward) want_marks.insert(t);
                    }
                }
                EXPECT_EQ(walked > 0, bool(in_check(side)));
                EXPECT_EQ(find_checkers(), walked);
                std::set<int> marks;
                for (int s = 0; s < 128; s++)
                    if (evasion_targets[s]) marks.insert(s);
                EXPECT_EQ(marks, want_marks);

                std::vector<int> evasions = generated(generate_evasions);
                EXPECT_TRUE(ordered(evasions, group_in_evasions));
                for (int m : evasions) EXPECT_TRUE(unique.count(m)) << move_text(m) << " not a generated move";
                if (in_check(side)) {
                    checks_seen++;
                    EXPECT_EQ(legal_of(evasions), legal_of(moves));
                } else {
                    for (int m : evasions) EXPECT_TRUE(move_from(m) == k || (m & move_ep)) << move_text(m);
                }

                for (int m : moves) {
                    int g = gives_check(m);
                    make_move(m);
                    int really = in_check(side);
                    unmake_move(m);
                    if (m & (move_castle | move_ep)) {
                        EXPECT_LE(g, really) << move_text(m);
                    } else {
                        EXPECT_EQ(g, really) << move_text(m);
                    }
                }

                std::set<int> legal_set = legal_of(moves);
                std::vector<int> legal(legal_set.begin(), legal_set.end());
                if (legal.empty() || HasFailure()) break;
                make_move(legal[rng() % legal.size()]);
            }
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(checks_seen, 10);
    EXPECT_GT(nodes_seen, 1000);
}
