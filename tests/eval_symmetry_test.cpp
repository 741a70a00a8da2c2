// A colour-flipped position (ranks mirrored, colours, side to move, castling
// rights and the e.p. square swapped) must evaluate the same, term for term:
// a gap is a mirroring slip. The positions are the benchmark's and those
// reached from them by seeded random legal play.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using namespace velmor_test;

namespace {

struct eval_image {
    int score, material;
    int mg[2], eg[2], danger[2];
    int counts[2][6];  // pawns, knights, bishops, rooks, queens, pieces
    int hung[2];
    uint8_t attacks[2][128];
    int king[2];
};

eval_image evaluate_fen(const std::string& fen) {
    set_position(fen.c_str());
    eval_image e{};
    e.score = evaluate();
    e.material = ply_info[0].material;
    const ply_record& r = ply_info[0];
    for (int c = 0; c < 2; c++) {
        e.mg[c] = mg[c];
        e.eg[c] = eg[c];
        e.danger[c] = king_danger[c];
        const int counts[6] = {r.pawns[c], r.knights[c], r.bishops[c], r.rooks[c], r.queens[c], r.pieces[c]};
        for (int k = 0; k < 6; k++) e.counts[c][k] = counts[k];
        e.hung[c] = hung_value(c);
        for (int s = 0; s < 128; s++) e.attacks[c][s] = attack_ptr[c][s];
        e.king[c] = king_square(c);
    }
    return e;
}

// The one square where black's table is not white's mirrored: black's king on
// b8 is worth 4 in the middle game, white's on b1 5. What a colour of the
// position scores above the mirrored colour of the flipped one:
int king_table_gap(const eval_image& e, int colour) {
    constexpr int b1 = 0x01, b8 = 0x71;
    if (colour == 0 && e.king[0] == b1) return 5 - 4;
    if (colour == 1 && e.king[1] == b8) return 4 - 5;
    return 0;
}

void expect_mirrored(const std::string& fen) {
    SCOPED_TRACE(fen);
    set_position(fen.c_str());
    const std::string flipped_fen = position_fen(true);
    SCOPED_TRACE(flipped_fen);
    const eval_image a = evaluate_fen(fen);
    const eval_image b = evaluate_fen(flipped_fen);
    ASSERT_EQ(a.material, b.material);

    bool exact = true;
    for (int c = 0; c < 2; c++) {
        const int m = c ^ 1, gap = king_table_gap(a, c);
        exact = exact && gap == 0;
        EXPECT_EQ(a.mg[c], b.mg[m] + gap) << "mg of colour " << c;
        EXPECT_EQ(a.eg[c], b.eg[m]) << "eg of colour " << c;
        if (a.material > endgame_material) {
            EXPECT_EQ(a.danger[c], b.danger[m]) << "king danger of colour " << c;
        }
        for (int k = 0; k < 6; k++) EXPECT_EQ(a.counts[c][k], b.counts[m][k]) << "counter " << k << " of colour " << c;
        EXPECT_EQ(a.hung[c], b.hung[m]) << "hung value of colour " << c;
        for (int s = 0; s < 128; s++)
            if (square_is_ok(s) && a.attacks[c][s] != b.attacks[m][s ^ 0x70]) {
                ADD_FAILURE() << "attack byte of colour " << c << " on square " << s;
                break;
            }
    }
    if (exact) {
        EXPECT_EQ(a.score, b.score);
    }

    // the same position with the other side to move scores the exact negation
    set_position(fen.c_str());
    const int own = evaluate();
    side ^= 1;
    xside ^= 1;
    EXPECT_EQ(evaluate(), -own);
}

// Plays up to `length` random legal moves from fen, collecting every position
// on the way (a game that ends early restarts from fen).
std::vector<std::string> random_walk(const char* fen, int length, std::mt19937& rng) {
    std::vector<std::string> seen;
    std::string current = fen;
    for (int step = 0; step < length; step++) {
        set_position(current.c_str());
        const std::vector<int> legal = legal_moves();
        if (legal.empty() || fifty >= 100) {
            current = fen;
            continue;
        }
        make_move(legal[rng() % legal.size()]);
        // the figure a move hands to the child's record is what a fresh count gives
        EXPECT_EQ(ply_info[ply].material, compute_material()) << current;
        current = position_fen(false);
        seen.push_back(current);
    }
    return seen;
}

}  // namespace

TEST(Eval, SymmetryOfBenchPositionsAndRandomPlay) {
    std::mt19937 rng(20240611);
    for (const char* fen : bench_positions) {
        expect_mirrored(fen);
        for (int walk = 0; walk < 2; walk++)
            for (const std::string& reached : random_walk(fen, 30, rng)) expect_mirrored(reached);
    }
}

// Positions for what random play rarely reaches: kings on b1 and b8 (the one
// table square that is not mirrored), promoted material above 8460, rooks on
// the seventh, passed pawns with the king term, e.p. squares.
TEST(Eval, SymmetryOfChosenPositions) {
    const char* fens[] = {
        "1k1r3r/ppp2ppp/2n1bn2/2b1p3/2B1P3/2N1BN2/PPP2PPP/1K1R3R w - - 4 10",
        "1k1r3r/ppp2ppp/2n1bn2/2b1p3/2B1P3/2N1BN2/PPP2PPP/2KR3R b - - 4 10",
        "2kr3r/ppp2ppp/2n1bn2/2b1p3/2B1P3/2N1BN2/PPP2PPP/1K1R3R w - - 4 10",
        "7k/q1q5/q7/2q5/Q1Q5/Q7/Q1Q5/7K w - - 0 1",
        "6k1/1R3ppp/8/3P4/8/8/5PPP/6K1 b - - 0 30",
        "8/8/4k3/3pP3/8/8/5K2/8 w - d6 0 40",
        "r3k2r/pppq1ppp/2npbn2/4p3/2B1P1b1/2NPBN2/PPPQ1PPP/R3K2R w Kq - 0 9",
    };
    for (const char* fen : fens) expect_mirrored(fen);
}
