// The pawn term's word-wise form against its rules written out pawn by pawn,
// over seeded random king-and-pawn positions with pawns on every rank (ones
// no game reaches included, where the rearmost-rank floor and ceiling show).
#include <random>
#include <string>

#include "support/engine_fixture.h"

using namespace velmor_test;

namespace {

// The first index is the colour. File slots are shifted by one: file f lives in slot f + 1, so
// slots 0 and 9 stay pawnless and the neighbours of an edge file can be read without a bounds
// check.
struct pawn_terms {
    int mg[2], eg[2], pawns[2];
    int file_pawns[2][10], back_pawn_rank[2][10];
    int open_files_near[2][8];  // by a king's file, for its danger
};

// Kings on e1 and e8 (the default pawn tables), no other piece: the
// accumulators hold the pawn term, the kings' squares and nothing else.
pawn_terms by_the_rules() {
    pawn_terms t{};
    for (int c = 0; c < 2; c++) {
        // These starting ranks stand for a file without pawns and also limit what is recorded: a
        // colour 0 pawn with rk 7 leaves the 6 in place, since only a lower rank replaces it.
        for (int f = 0; f < 10; f++) t.back_pawn_rank[c][f] = c == 0 ? 6 : 1;
        for (int s = next_list[0xb0 | piece_of(PAWN, c)]; s <= 127; s = next_list[s]) {
            const int f = s & 15, rk = s >> 4;
            t.pawns[c]++;
            t.file_pawns[c][f + 1]++;
            if (c == 0 ? rk < t.back_pawn_rank[0][f + 1] : rk > t.back_pawn_rank[1][f + 1])
                t.back_pawn_rank[c][f + 1] = rk;
            t.mg[c] += 90 + pawn_pst_mg_default[c][s];
            t.eg[c] += 100 + pawn_pst_eg[c][s];
        }
    }
    // A border slot counts as open, so a king on file 0 with pawns in slots 1 and 2 still scores
    // 1.
    for (int c = 0; c < 2; c++)
        for (int f = 0; f < 8; f++)
            for (int slot = f; slot <= f + 2; slot++)
                if (t.file_pawns[c][slot] == 0) t.open_files_near[c][f]++;
    // The second pass starts only once both colours' rearmost ranks are final, because the
    // passed-pawn test reads the enemy's.
    for (int c = 0; c < 2; c++) {
        const int* own = t.back_pawn_rank[c];
        const int* enemy = t.back_pawn_rank[c ^ 1];
        for (int s = next_list[0xb0 | piece_of(PAWN, c)]; s <= 127; s = next_list[s]) {
            const int f = s & 15, rk = s >> 4;
            // Each pawn on the file pays, so a doubled pair costs 8 in mg and 14 in eg.
            if (t.file_pawns[c][f + 1] > 1) {
                t.mg[c] -= 4;
                t.eg[c] -= 7;
            }
            // A pawnless neighbour file holds 6 or 1, so an isolated pawn usually passes this test
            // too. The comparison is strict: a colour 0 pawn with rk 6 and no neighbours escapes
            // the penalty, as 6 < 6 fails.
            if (c == 0 ? rk < own[f] && rk < own[f + 2] : rk > own[f] && rk > own[f + 2]) {
                t.mg[c] -= 7;
                t.eg[c] -= 14;
            }
            // Equal ranks count as passed. The enemy default of 1 means a colour 0 pawn with rk 0
            // is not passed even against no pawns at all.
            if (c == 0 ? rk >= enemy[f] && rk >= enemy[f + 1] && rk >= enemy[f + 2]
                       : rk <= enemy[f] && rk <= enemy[f + 1] && rk <= enemy[f + 2]) {
                const int v = passed_pawn_value(c, s);
                t.mg[c] += v / 2;
                t.eg[c] += v;
            }
        }
        const int k = king_square(c);
        t.mg[c] += 10000 + king_pst_mg[c][k];
        t.eg[c] += 10000 + king_pst_eg[c][k];
    }
    return t;
}

pawn_terms as_evaluated() {
    pawn_terms t{};
    // Must run before the copies below, which read the globals it fills.
    evaluate();
    for (int c = 0; c < 2; c++) {
        t.mg[c] = mg[c];
        t.eg[c] = eg[c];
        t.pawns[c] = ply_info[ply].pawns[c];
        for (int f = 0; f < 10; f++) {
            t.file_pawns[c][f] = file_pawns[c][f];
            t.back_pawn_rank[c][f] = back_pawn_rank[c][f];
        }
        for (int f = 0; f < 8; f++) t.open_files_near[c][f] = open_files_near[c][f];
    }
    return t;
}

// Up to ten pawns a side on any free square but the kings'.
std::string random_pawns_fen(std::mt19937& rng) {
    char cells[64];
    for (char& x : cells) x = '.';
    cells[4] = 'K';
    cells[60] = 'k';
    for (char pawn : {'P', 'p'})
        for (unsigned n = rng() % 11; n > 0; n--) {
            // A draw that hits an occupied square is dropped, not retried, so a side may get fewer
            // pawns than n.
            unsigned i = rng() % 64;
            if (cells[i] == '.') cells[i] = pawn;
        }
    const std::string fen = fen_placement([&](int rank, int file) -> char {
        const char x = cells[rank * 8 + file];
        return x == '.' ? 0 : x;
    });
    return fen + (rng() % 2 ? " b - -" : " w - -");
}

TEST(Eval, PawnWordFormMatchesThePerPawnRules) {
    std::mt19937 rng(20261224);
    for (int i = 0; i < 3000; i++) {
        const std::string fen = random_pawns_fen(rng);
        SCOPED_TRACE(fen);
        set_position(fen.c_str());
        const pawn_terms got = as_evaluated(), want = by_the_rules();
        for (int c = 0; c < 2; c++) {
            ASSERT_EQ(got.pawns[c], want.pawns[c]) << "colour " << c;
            ASSERT_EQ(got.mg[c], want.mg[c]) << "colour " << c;
            ASSERT_EQ(got.eg[c], want.eg[c]) << "colour " << c;
            for (int f = 0; f < 10; f++) {
                ASSERT_EQ(got.file_pawns[c][f], want.file_pawns[c][f]) << "colour " << c << " file slot " << f;
                ASSERT_EQ(got.back_pawn_rank[c][f], want.back_pawn_rank[c][f]) << "colour " << c << " file slot " << f;
            }
            for (int f = 0; f < 8; f++)
                ASSERT_EQ(got.open_files_near[c][f], want.open_files_near[c][f]) << "colour " << c << " file " << f;
        }
    }
}

}  // namespace
