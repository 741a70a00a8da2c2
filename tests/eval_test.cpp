// Static evaluation: worked scores, the accumulators term by term, the attack
// tables it leaves behind, hung_value, and the independence of each ply's tables.
#include <cstring>
#include <vector>

#include "support/engine_fixture.h"

using namespace velmor_test;

namespace {

constexpr int keep_material = -1;

struct eval_state {
    int score;
    int mg[2], eg[2];
    int danger[2];
};

// Evaluates fen at ply 0. A material figure other than keep_material replaces
// the one counted from the board: it is all the evaluation reads of material,
// and it reaches figures (2731) that no set of pieces adds up to.
eval_state eval_fen(const char* fen, int material = keep_material) {
    set_position(fen);
    if (material != keep_material) ply_info[0].material = material;
    eval_state r{};
    r.score = evaluate();
    for (int c = 0; c < 2; c++) {
        r.mg[c] = mg[c];
        r.eg[c] = eg[c];
        r.danger[c] = king_danger[c];
    }
    return r;
}

// What king safety and development add to a colour's middle game: above 2730
// both apply, at 2730 neither, and nothing else in the accumulators changes
// between the two figures (the passed-pawn king term needs less than 2730).
int middle_game_terms(const char* fen, int colour) {
    int above = eval_fen(fen, 3000).mg[colour];
    return above - eval_fen(fen, endgame_material).mg[colour];
}

}  // namespace

// ---------------------------------------------------------------- scores

TEST(Eval, ScoreWorkedPositions) {
    struct row {
        const char* fen;
        int material, score, mg0, mg1, eg0, eg1;
        const char* what;
    };
    const row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", keep_material, 0, 13967, 13967, 14060, 14060,
         "start, white to move"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", keep_material, 0, 13967, 13967, 14060, 14060,
         "start, black to move"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", keep_material, -47, 14014, 13967, 14098, 14060,
         "1. e4: pure middle game at 8460"},
        {"rq4k1/5ppp/8/8/8/8/6PP/RQ4K1 w - - 0 1", keep_material, -95, 11804, 11915, 11768, 11860,
         "m 3660: (930 * -111 + 4800 * -92) / 5730 truncates to -95"},
        {"rq4k1/5ppp/8/8/8/8/6PP/RQ4K1 b - - 0 1", keep_material, 95, 11804, 11915, 11768, 11860,
         "m 3660, black to move"},
        {"8/5k2/8/2P5/1P6/8/5K2/8 w - - 0 1", keep_material, 315, 10230, 9990, 10315, 10000,
         "b4 and c5 against bare kings: the end-game difference"},
        // Q + R against Q + P is exactly 2730: the end-game difference alone.
        {"3qk3/4p3/8/8/8/8/8/3QK2R w - - 0 1", keep_material, 479, 11607, 11120, 11602, 11123,
         "m 2730: eg difference, no king safety or development"},
        // One more and the blend starts: (456 + 5729 * 479) / 5730 = 478.99.
        {"3qk3/4p3/8/8/8/8/8/3QK2R w - - 0 1", 2731, 478, 11558, 11102, 11602, 11123, "m 2731: blended and truncated"},
        {"3qk3/4p3/8/8/8/8/8/3QK2R b - - 0 1", 2731, -478, 11558, 11102, 11602, 11123,
         "m 2731, black to move: the negated white score, not a floor"},
        // The blend is divided once: per phase it would be -43 + -55 = -98.
        {"rq4k1/5ppp/8/8/8/8/6PP/RQ4K1 w - - 0 1", 5000, -99, 11804, 11915, 11768, 11860,
         "m 5000: (2270 * -111 + 3460 * -92) / 5730 = -99.5 truncates to -99"},
        // White's castling right costs 10 in the middle game only: -10 / 5730.
        {"4k2r/pppppppp/8/8/8/8/PPPPPPPP/4K2R w K - 0 1", 2731, 0, 11250, 11260, 11253, 11253,
         "m 2731: a blend of -0.002 truncates to 0, not -1"},
        {"4k2r/pppppppp/8/8/8/8/PPPPPPPP/4K2R b K - 0 1", 2731, 0, 11250, 11260, 11253, 11253, "m 2731, black to move"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SCOPED_TRACE(r.fen);
        eval_state e = eval_fen(r.fen, r.material);
        EXPECT_EQ(e.score, r.score);
        EXPECT_EQ(e.mg[0], r.mg0);
        EXPECT_EQ(e.mg[1], r.mg1);
        EXPECT_EQ(e.eg[0], r.eg0);
        EXPECT_EQ(e.eg[1], r.eg1);
    }
}

// 1. e4 changes only white's accumulators: +25 pawn table (-10 -> 15), +30
// bishop mobility (0 -> 5 squares), +10 centre (d5, f5), -18 shelter (e2 gone);
// the pawn's end-game table gives +8 (-8 -> 0), and the end game has neither
// centre nor shelter.
TEST(Eval, ScoreOpeningPawnMoveBreakdown) {
    eval_state start = eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    eval_state e4 = eval_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    EXPECT_EQ(e4.mg[0] - start.mg[0], 25 + 30 + 10 - 18);
    EXPECT_EQ(e4.eg[0] - start.eg[0], 8 + 30);
    EXPECT_EQ(e4.mg[1], start.mg[1]);
    EXPECT_EQ(e4.eg[1], start.eg[1]);
    EXPECT_EQ(e4.danger[0], 0);  // the e-file still holds a white pawn
    // the same move without the bishop's diagonal opening: f1 replaced by a knight
    // whose table value and (zero) mobility term do not change with e2
    eval_state shut = eval_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKNNR b KQkq - 0 1");
    eval_state shut_e4 = eval_fen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKNNR b KQkq e3 0 1");
    EXPECT_EQ(shut_e4.eg[0] - shut.eg[0], 8);
    EXPECT_EQ(shut_e4.mg[0] - shut.mg[0], 25 + 10 - 18);
}

TEST(Eval, ScoreDrawnMaterial) {
    struct row {
        const char* fen;
        bool drawn;
        const char* what;
    };
    const row rows[] = {
        {"4k3/8/8/8/8/8/8/K7 w - - 0 1", true, "bare kings"},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true, "king and bishop against king"},
        {"4k3/2b5/8/8/8/8/8/1N2K3 w - - 0 1", true, "knight against bishop"},
        {"4k3/2b5/8/8/8/8/8/1N2K3 b - - 0 1", true, "knight against bishop, black to move"},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", false, "two knights: two pieces"},
        {"4k3/2b5/8/8/8/8/8/R3K3 w - - 0 1", false, "rook against bishop: a rook"},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false, "king and pawn against king"},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false, "a lone queen"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        eval_state e = eval_fen(r.fen);
        int difference = e.eg[0] - e.eg[1];
        ASSERT_NE(difference, 0) << "the case must not be level by itself";
        EXPECT_EQ(e.score, r.drawn ? 0 : (side == 1 ? -difference : difference));
    }
}

// ---------------------------------------------------------------- pawn structure

// White's pawn terms at material 2730, where the passed-pawn king term and the
// middle-game-only terms are all off. Kings e1/e8 (default tables; the white
// king adds 10000 - 5 to mg, 10000 - 10 to eg).
TEST(Eval, PawnStructureWhiteAccumulators) {
    struct row {
        const char* fen;
        int mg0, eg0;
        const char* what;
    };
    const row rows[] = {
        // a2: 90 - 4, 100 - 8, and -7 / -14 for no pawn on the guard file or b
        {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", 9995 + 79, 9990 + 78, "a2 alone is unsupported"},
        // a2 charged (b3 stands higher); b3 89 / 96, level with nothing lower
        {"4k3/pp6/8/8/8/1P6/P7/4K3 w - - 0 1", 9995 + 79 + 89, 9990 + 78 + 96, "a2 behind b3 is backward"},
        // a3 86 / 96 uncharged; b2 88 / 92 charged (a3 stands higher, no c-pawn)
        {"4k3/pp6/8/8/8/P7/1P6/4K3 w - - 0 1", 9995 + 86 + 81, 9990 + 96 + 78, "a3 beside b2 is supported"},
        {"4k3/ppp5/8/8/8/P7/1PP5/4K3 w - - 0 1", 9995 + 86 + 88 + 88, 9990 + 96 + 92 + 92,
         "a3, b2, c2: nothing charged"},
        // a7: 90 + 2 + 90 / 2, 100 + 12 + 90; rank 6 equals the empty-file default
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", 9995 + 137, 9990 + 202, "a7 alone is not charged, and passed"},
        // e5: 90 + 8 - 7, 100 + 4 - 14; passed adds 35 / 2 and 35
        {"4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", 9995 + 91, 9990 + 90, "e5 against d6: not passed"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", 9995 + 91 + 17, 9990 + 90 + 35, "e5 against d5: passed"},
        {"4k3/8/8/4P3/3p4/8/8/4K3 w - - 0 1", 9995 + 91 + 17, 9990 + 90 + 35, "e5 against d4: passed"},
        // e6: 90 + 8 - 7, 100 + 8 - 14; passed adds 27 and 55
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", 9995 + 91 + 27, 9990 + 94 + 55, "lone e6 passed: 27 and 55"},
        {"4k3/5p2/4P3/8/8/8/8/4K3 w - - 0 1", 9995 + 91, 9990 + 94, "e6 against f7: not passed"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        eval_state e = eval_fen(r.fen, endgame_material);
        EXPECT_EQ(e.mg[0], r.mg0);
        EXPECT_EQ(e.eg[0], r.eg0);
    }
}

// Terms seen as the difference of one colour's accumulators between two
// positions that differ in nothing else that colour is scored on (material 2730).
TEST(Eval, PawnStructureDifferences) {
    struct row {
        const char* with;
        const char* without;
        int colour, mg, eg;
        const char* what;
    };
    const row rows[] = {
        // the extra e3 pawn brings 90 + 0 and 100 - 4, and both e-pawns are doubled
        {"4k3/3ppp2/8/8/8/4P3/3PPP2/4K3 w - - 0 1", "4k3/3ppp2/8/8/8/8/3PPP2/4K3 w - - 0 1", 0, 90 - 8, 96 - 14,
         "doubled e2 and e3 lose 8 and 14"},
        {"2k5/8/8/8/8/8/6P1/6K1 w - - 0 1", "4k3/8/8/8/8/8/6P1/6K1 w - - 0 1", 0, 10 - -2, 0,
         "Kg1 against Kc8: white's g2 from the king-side table"},
        {"2k5/p7/8/8/8/8/8/6K1 w - - 0 1", "2k5/p7/8/8/8/8/8/4K3 w - - 0 1", 1, 10 - -4, 0,
         "Kg1 against Kc8: black's a7 from the mirrored queen-side table"},
        {"2k5/7p/8/8/8/8/8/6K1 w - - 0 1", "2k5/7p/8/8/8/8/8/4K3 w - - 0 1", 1, -12 - -4, 0,
         "Kg1 against Kc8: black's h7"},
        {"6k1/8/8/8/8/8/P7/2K5 w - - 0 1", "4k3/8/8/8/8/8/P7/2K5 w - - 0 1", 0, 10 - -4, 0,
         "Kc1 against Kg8: white's a2 from the queen-side table"},
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", "4k3/5p2/4P3/8/8/8/8/4K3 w - - 0 1", 0, 27, 55,
         "a passed pawn adds v / 2 and v"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        eval_state a = eval_fen(r.with, endgame_material);
        eval_state b = eval_fen(r.without, endgame_material);
        EXPECT_EQ(a.mg[r.colour] - b.mg[r.colour], r.mg);
        EXPECT_EQ(a.eg[r.colour] - b.eg[r.colour], r.eg);
    }
}

TEST(Eval, PawnStructurePassedPawnValue) {
    struct row {
        const char* fen;
        int material, colour;
        const char* square;
        int value;
        const char* what;
    };
    const row rows[] = {
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", endgame_material, 0, "e6", 55, "lone, e7 empty"},
        {"4k3/4n3/4P3/8/8/8/8/4K3 w - - 0 1", endgame_material, 0, "e6", 27, "blocked by a black knight"},
        {"4k3/4N3/4P3/8/8/8/8/4K3 w - - 0 1", endgame_material, 0, "e6", 27, "blocked by its own knight"},
        {"4k3/8/4P3/3P4/8/8/8/4K3 w - - 0 1", endgame_material, 0, "e6", 165, "defended by d5: + 2 * 55"},
        {"4k3/8/3PP3/8/8/8/8/4K3 w - - 0 1", endgame_material, 0, "e6", 165, "d6 beside it: + 2 * 55"},
        {"4k3/8/4P3/8/8/8/8/4R2K w - - 0 1", endgame_material, 0, "e6", 75, "own rook behind"},
        {"4k3/8/4P3/8/8/8/7K/4r3 w - - 0 1", endgame_material, 0, "e6", 35, "enemy rook behind"},
        {"4k3/8/4P3/8/4B3/8/8/4R2K w - - 0 1", endgame_material, 0, "e6", 55, "rook behind a bishop"},
        // 55 + 55 * 2 / 10 - 55 * 5 / 10
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", keep_material, 0, "e6", 39, "kings e1 and e8 below 2730"},
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", 2729, 0, "e6", 39, "kings e1 and e8 at 2729"},
        // each quotient truncates on its own: 55 + 55 * 1 / 10 - 55 * 2 / 10 = 55 + 5 - 11
        {"8/3k4/4P3/8/4K3/8/8/8 w - - 0 1", keep_material, 0, "e6", 49, "enemy king next to it, own king two away"},
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", endgame_material, 0, "e6", 55, "no king term at 2730"},
        {"4k3/8/8/8/8/4p3/8/4K3 w - - 0 1", endgame_material, 1, "e3", 55, "black, lone"},
        {"4k3/8/8/8/8/4p3/4N3/4K3 w - - 0 1", endgame_material, 1, "e3", 27, "black, blocked"},
        {"4k3/8/8/8/3p4/4p3/8/4K3 w - - 0 1", endgame_material, 1, "e3", 165, "black, defended by d4"},
        {"3kr3/8/8/8/8/4p3/8/4K3 w - - 0 1", endgame_material, 1, "e3", 75, "black, own rook behind"},
        {"4R3/8/8/8/8/4p3/8/K6k w - - 0 1", endgame_material, 1, "e3", 35, "black, enemy rook behind"},
        // enemy king a8 five away, own king e1 two away: 55 + 55 * 5 / 10 - 55 * 2 / 10
        {"K7/8/8/8/8/4p3/8/4k3 w - - 0 1", keep_material, 1, "e3", 71, "black, kings below 2730"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        set_position(r.fen);
        if (r.material != keep_material) ply_info[0].material = r.material;
        int s = sq(r.square);
        EXPECT_EQ(passed_pawn_value(r.colour, s), r.value);
    }
}

// ---------------------------------------------------------------- pieces

// White's accumulators for a few pieces against kings h1 and a8 (white king:
// 10000 + 2 in mg, 10000 - 20 in eg). Below 2730, so no king safety or
// development; kings h1 and a8 put white's pawns on the king-side table.
TEST(Eval, PieceTermWhiteAccumulators) {
    struct row {
        const char* fen;
        int mg0, eg0;
        const char* what;
    };
    const row rows[] = {
        // 530 + 5 + 15 (open file) + 26 (14 squares)
        {"k7/8/8/8/3R4/8/8/7K w - - 0 1", 10002 + 576, 9980 + 576, "rook d4, mobility 14"},
        // 330 + 10 + 42 (13 squares)
        {"k7/8/8/8/3B4/8/8/7K w - - 0 1", 10002 + 382, 9980 + 382, "bishop d4, mobility 13"},
        // 530 + 14 + 15 + 26, and 30 in the end game only
        {"k7/3R4/8/8/8/8/8/7K w - - 0 1", 10002 + 585, 9980 + 585 + 30, "rook on the seventh, king on the eighth"},
        // the king on a7 cuts one square: 25 for 13; 10 in the end game only
        {"8/k2R4/8/8/8/8/8/7K b - - 0 1", 10002 + 584, 9980 + 584 + 10, "rook on the seventh, king on the seventh"},
        {"k7/8/8/8/8/3R4/8/7K w - - 0 1", 10002 + 576, 9980 + 576, "rook on the third: no seventh-rank bonus"},
        // rook d1 whose file is cut at d2 in each case: 6 squares, 9
        {"k7/8/8/8/8/8/3n4/3R3K w - - 0 1", 10002 + 530 + 5 + 15 + 9, 9980 + 530 + 5 + 15 + 9,
         "file without pawns: 15"},
        {"k7/8/8/8/8/8/3p4/3R3K w - - 0 1", 10002 + 530 + 5 + 5 + 9, 9980 + 530 + 5 + 5 + 9,
         "file with a black pawn only: 5"},
        // the d2 pawn adds 90 + 0 - 7 and 100 - 8 - 14
        {"k7/8/8/3p4/8/8/3P4/3R3K w - - 0 1", 10002 + 530 + 5 + 9 + 83, 9980 + 530 + 5 + 9 + 78,
         "file with a white pawn: 0"},
        // 2 * (330 + 6 + 32) + 4 * (16 - 10)
        {"k7/pppppppp/p6p/8/8/3BB3/8/7K w - - 0 1", 10002 + 760, 9980 + 760, "bishop pair with 10 pawns: 24"},
        // 330 + 10 + 18; the d4 pawn 90 + 6 - 7 and 100 + 0 - 14
        {"k7/2p5/8/4N3/3P4/8/8/7K w - - 0 1", 10002 + 358 + 89, 9980 + 358 + 86, "knight e5 on d4's guard: 18"},
        // f4 pawn 90 + 4 - 7 and 100 + 0 - 14
        {"k7/6p1/8/4N3/5P2/8/8/7K w - - 0 1", 10002 + 358 + 87, 9980 + 358 + 86, "knight e5 on f4's guard: 18"},
        {"k7/8/8/4N3/8/8/8/7K w - - 0 1", 10002 + 340, 9980 + 340, "knight e5 unguarded: 10"},
        {"k7/8/3p4/4N3/8/8/8/7K w - - 0 1", 10002 + 340, 9980 + 340, "knight e5 under a black pawn: 10"},
        // the knight's square table, the same in both phases, where it is not
        // the mirror image of itself
        {"k7/8/8/8/8/8/6N1/7K w - - 0 1", 10002 + 330 - 2, 9980 + 330 - 2, "knight g2: -2"},
        {"k7/8/8/8/8/8/1N6/7K w - - 0 1", 10002 + 330 - 5, 9980 + 330 - 5, "knight b2: -5"},
        {"k7/5N2/8/8/8/8/8/7K w - - 0 1", 10002 + 330, 9980 + 330, "knight f7: 0"},
        {"k7/2N5/8/8/8/8/8/7K w - - 0 1", 10002 + 330 + 2, 9980 + 330 + 2, "knight c7: 2"},
        {"k7/8/3N4/8/8/8/8/7K w - - 0 1", 10002 + 330 + 8, 9980 + 330 + 8, "knight d6: 8"},
        {"k7/8/8/8/8/2N5/8/7K w - - 0 1", 10002 + 330 + 5, 9980 + 330 + 5, "knight c3: 5"},
        {"k7/8/8/8/8/8/8/N6K w - - 0 1", 10002 + 330 - 20, 9980 + 330 - 20, "knight a1: -20"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        SCOPED_TRACE(r.fen);
        eval_state e = eval_fen(r.fen);
        EXPECT_EQ(e.mg[0], r.mg0);
        EXPECT_EQ(e.eg[0], r.eg0);
    }
}

// ---------------------------------------------------------------- middle-game-only terms

TEST(Eval, MiddleGameTermsKingSafetyAndDevelopment) {
    struct row {
        const char* fen;
        int terms, danger;
        const char* what;
    };
    const row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 54 - 100, 0,
         "start: shelter 54, five undeveloped units"},
        {"4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", 54, 0, "Kg1 behind f2 g2 h2"},
        {"4k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", 18 + 9 + 18, 0, "g-pawn on g3"},
        {"4k3/8/8/8/8/8/5P1P/6K1 w - - 0 1", 36 - 1, 1, "no g-pawn: open file"},
        {"4k3/8/8/8/8/5N2/5PBP/6K1 w - - 0 1", 18 + 6 + 18 + 1 - 1, 1, "Bg2 and Nf3 in front"},
        {"4k3/8/8/8/7q/8/5PPP/6K1 w - - 0 1", 54 - 16, 4, "queen h4 on f2 and h2"},
        {"4k3/8/8/8/7q/8/4rPPP/6K1 w - - 0 1", 54 - 49, 7, "queen h4 and rook e2"},
        {"4k3/8/8/8/8/8/5PPP/7K w - - 0 1", 36 - 4, 2, "Kh1: the square and the guard file"},
        // the black king reaches only f3, g3, h3; its bit joins the rook's: entry 1
        {"8/8/8/8/6k1/8/r4PPP/6K1 w - - 0 1", 54 - 9, 3, "rook on f2, enemy king two ranks ahead"},
        // development: d2 e2 f2 shelter the e1 king (54, danger 0)
        {"4k3/3ppp2/8/8/8/8/3PPP2/1NB1KBN1 w - - 0 1", 54 - 65, 0, "four minors at home, no rights"},
        {"4k3/3ppp2/8/8/8/8/3PPP2/1NB1KBN1 w K - 0 1", 54 - 100, 0, "four minors at home and a right"},
        {"4k3/3ppp2/8/8/8/8/5PPP/6KR w - - 0 1", 54 - 60, 0, "Kg1 shuts in Rh1"},
        {"4k3/3ppp2/8/8/8/8/5PPP/6KR w K - 0 1", 54 - 60 - 10, 0, "Kg1 shuts in Rh1, right kept"},
        {"4k3/3ppp2/8/8/8/8/5PPP/R5K1 w - - 0 1", 54, 0, "Kg1 with the rook on a1"},
        {"4k3/3ppp2/8/8/8/8/3PPP2/4K2R w - - 0 1", 54, 0, "Ke1 with Rh1"},
        {"4k3/3ppp2/8/8/8/8/3PPP2/4K2R w K - 0 1", 54 - 10, 0, "Ke1 with Rh1 and a right"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(middle_game_terms(r.fen, 0), r.terms);
        eval_fen(r.fen, 3000);
        EXPECT_EQ(king_danger[0], r.danger);
    }
}

TEST(Eval, MiddleGameTermsNoneAtOrBelowEndgameMaterial) {
    // the attacked king costs nothing at 2730: white scores as without the attackers
    eval_state attacked = eval_fen("4k3/8/8/8/7q/8/4rPPP/6K1 w - - 0 1", endgame_material);
    eval_state quiet = eval_fen("4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", endgame_material);
    EXPECT_EQ(attacked.mg[0], quiet.mg[0]);
    // undeveloped minors cost nothing at 2730 or below (no passed pawns here,
    // so nothing else depends on the figure)
    const char* home = "4k3/3ppp2/8/8/8/8/3PPP2/1NB1KBN1 w K - 0 1";
    EXPECT_EQ(eval_fen(home, endgame_material).mg[0], eval_fen(home, 1000).mg[0]);
    EXPECT_EQ(eval_fen(home, endgame_material).mg[1], eval_fen(home, 1000).mg[1]);
}

// ---------------------------------------------------------------- attack tables

TEST(Eval, AttackTablesStartPosition) {
    const uint8_t white[4][8] = {
        {0x00, 0x21, 0x41, 0x81, 0x41, 0x81, 0x21, 0x00},
        {0x21, 0x11, 0x41, 0xD4, 0xD4, 0x81, 0x11, 0x21},
        {0x1A, 0x0A, 0x1B, 0x0A, 0x0A, 0x1B, 0x0A, 0x1A},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
        eval_fen(fen);
        for (int rank = 0; rank < 8; rank++)
            for (int file = 0; file < 8; file++) {
                int s = rank * 16 + file;
                int expected = rank < 4 ? white[rank][file] : 0;
                EXPECT_EQ(attack_ptr[0][s], expected) << "white, square " << s;
                EXPECT_EQ(attack_ptr[1][s ^ 0x70], expected) << "black, square " << (s ^ 0x70);
            }
    }
}

namespace {

// One colour's table walked plainly, entry by entry in the evaluation's order:
// pawns, then knights, bishops, rooks, queens and the king, each kind in its
// list order. The order shows once a cell takes eight entries and its count
// runs into the kind bits.
std::vector<uint8_t> plain_attacks(int c) {
    std::vector<uint8_t> t(128, 0);
    auto enter = [&](int s, int kind) {
        if (square_is_ok(s)) t[s] = (uint8_t)((t[s] | kind) + 1);
    };
    for (int s = 0; s < 128; s++)
        if (square_is_ok(s) && board[s] == piece_of(PAWN, c)) {
            enter(s + (c == 0 ? 15 : -15), atk_pawn);
            enter(s + (c == 0 ? 17 : -17), atk_pawn);
        }
    struct kind_walk {
        int kind, flag;
        const int* dirs;
        bool slides;
    };
    const kind_walk kinds[] = {{KNIGHT, atk_minor, knight_dirs, false},
                               {BISHOP, atk_minor, bishop_dirs, true},
                               {ROOK, atk_rook, rook_dirs, true},
                               {QUEEN, atk_queen, queen_dirs, true},
                               {KING, atk_king, king_dirs, false}};
    for (const kind_walk& k : kinds)
        for (int s = next_list[0xb0 | piece_of(k.kind, c)]; s <= 127; s = next_list[s])
            for (const int* d = k.dirs; *d; d++)
                for (int to = s + *d; square_is_ok(to); to += *d) {
                    enter(to, k.flag);
                    if (!k.slides || board[to] != empty) break;
                }
    return t;
}

}  // namespace

// e4 (e5 for black) under eleven attackers of one colour, whose last byte
// differs with queens entered before rooks, or the king first; then with a
// bishop for a queen, where rooks before the minor pieces differ; and two
// positions of play
TEST(Eval, AttackTablesSameAsPlainWalk) {
    for (const char* fen :
         {"4R3/8/1k6/5K2/R6Q/2NP2N1/3N1N2/4R2Q w - - 0 1", "4r2q/3n1n2/2np2n1/r6q/5k2/1K6/8/4r3 b - - 0 1",
          "B3R3/8/1k6/5K2/R6Q/2NP2N1/3N1N2/4R3 w - - 0 1", "4r3/3n1n2/2np2n1/r6q/5k2/1K6/8/b3r3 b - - 0 1",
          "r3k2r/pp1nbppp/2p1pn2/q2p4/2PP1B2/2N1PN2/PPQ2PPP/R3KB1R w KQkq - 0 9",
          "8/2k5/3p4/p2P1p2/P2P1P2/8/3K4/8 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        eval_fen(fen);
        for (int c = 0; c < 2; c++) {
            const std::vector<uint8_t> want = plain_attacks(c);
            for (int s = 0; s < 128; s++) {
                if (!square_is_ok(s)) continue;
                EXPECT_EQ(attack_ptr[c][s], want[s]) << "colour " << c << ", square " << s;
            }
        }
    }
}

// ---------------------------------------------------------------- hung pieces

TEST(Eval, HungValueFigures) {
    struct row {
        const char* fen;
        int colour, value;
        const char* what;
    };
    const row rows[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, "start, white"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 0, "start, black"},
        {"7k/8/8/4p3/3N4/8/8/7K w - - 0 1", 0, 300, "knight under a pawn, undefended"},
        {"7k/8/8/4p3/3N4/2P5/8/7K w - - 0 1", 0, 200, "knight under a pawn, defended by a pawn"},
        {"7k/8/2p5/3n4/4P3/8/8/7K w - - 0 1", 1, 200, "black knight under a pawn, defended"},
        {"3r3k/8/8/8/3R4/2P5/8/7K w - - 0 1", 0, 0, "rook under a rook, defended by a pawn"},
        {"3r3k/8/8/8/3R4/2P5/8/7K w - - 0 1", 1, 500, "the attacking rook, undefended"},
        {"7k/8/8/4p3/3Q4/2P5/8/7K w - - 0 1", 0, 900, "queen under a pawn, defended by a pawn"},
        {"1k5r/8/8/8/8/8/P7/7K w - - 0 1", 0, 0, "king in check, nothing else attacked"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        eval_fen(r.fen);
        EXPECT_EQ(hung_value(r.colour), r.value);
    }
}

// ---------------------------------------------------------------- one pair of tables per ply

namespace {

using store_image = std::vector<uint8_t>;

store_image store_snapshot() {
    const uint8_t* p = &attack_store[0][0][0];
    return store_image(p, p + sizeof attack_store);
}

// Compares every ply's pair but `except` (including the margins) with an image.
void expect_other_plies_unchanged(const store_image& before, int except) {
    const size_t pair = sizeof attack_store[0];
    const uint8_t* now = &attack_store[0][0][0];
    for (int p = 0; p < max_plies; p++) {
        if (p == except) continue;
        EXPECT_EQ(memcmp(now + p * pair, before.data() + p * pair, pair), 0) << "pair of ply " << p;
    }
}

}  // namespace

TEST(Eval, AttackTablesChildEvaluationLeavesParentPair) {
    set_position("r3k2r/pp1nbppp/2p1pn2/q2p4/2PP1B2/2N1PN2/PPQ2PPP/R3KB1R w KQkq - 0 9");
    std::vector<int> path;
    // walk a few plies in so the parent is not the first pair of the store
    for (int parent_ply = 0; parent_ply < 3; parent_ply++) {
        SCOPED_TRACE(parent_ply);
        const int parent_side = side;
        evaluate();
        const store_image before = store_snapshot();
        const int hung_before = hung_value(parent_side);
        std::vector<int> moves = legal_moves();
        ASSERT_FALSE(moves.empty());
        for (int m : moves) {
            SCOPED_TRACE(move_text(m));
            make_move(m);
            evaluate();
            EXPECT_EQ(attack_ptr[0], &attack_store[ply][0][attack_margin]);
            EXPECT_EQ(attack_ptr[1], &attack_store[ply][1][attack_margin]);
            expect_other_plies_unchanged(before, ply);
            unmake_move(m);
            attack_point_at(ply);
            EXPECT_EQ(hung_value(parent_side), hung_before);
        }
        make_null_move();
        evaluate();
        expect_other_plies_unchanged(before, ply);
        unmake_null_move();
        attack_point_at(ply);
        EXPECT_EQ(hung_value(parent_side), hung_before);
        make_move(moves.front());
        path.push_back(moves.front());
    }
    while (!path.empty()) {
        unmake_move(path.back());
        path.pop_back();
    }
}

// Knights, rooks, a bishop, pawns and a king on the edges of one colour, a lone
// king of the other: entries for targets off the board stay in the writer's own
// margins, at the first and the last pair of the store.
TEST(Eval, AttackTablesOffBoardTargetsStayInOwnMargins) {
    struct row {
        const char* fen;
        int lone, lone_king;
    };
    const row rows[] = {
        {"N5RN/P6P/8/3k4/8/8/P6P/NR4BK w - - 0 1", 1, 0x43},
        {"nr4bk/p6p/8/8/3K4/8/p6p/n5rn b - - 0 1", 0, 0x33},
    };
    constexpr uint8_t untouched = 0xA5;
    constexpr int table_size = attack_margin + 128 + attack_margin;
    for (const row& r : rows)
        for (int p : {0, max_plies - 1}) {
            SCOPED_TRACE(r.fen);
            SCOPED_TRACE(p);
            set_position(r.fen);
            memset(attack_store, untouched, sizeof attack_store);
            ply_info[p].material = ply_info[0].material;
            ply = p;
            evaluate();
            ply = 0;

            uint8_t lone_table[table_size];
            memset(lone_table, untouched, sizeof lone_table);
            memset(lone_table + attack_margin, 0, 128);
            for (int i = 0; i < 8; i++) lone_table[attack_margin + r.lone_king + king_dirs[i]] = atk_king | 1;

            for (int q = 0; q < max_plies; q++)
                for (int c = 0; c < 2; c++) {
                    if (q == p && c != r.lone) continue;  // the writer's own table
                    const uint8_t* t = attack_store[q][c];
                    for (int i = 0; i < table_size; i++) {
                        const int expected = q == p ? lone_table[i] : untouched;
                        if (t[i] != expected) {
                            ADD_FAILURE() << "ply " << q << " colour " << c << " cell " << i - attack_margin << ": "
                                          << int(t[i]) << " instead of " << expected;
                            break;
                        }
                    }
                }
        }
}

// ---------------------------------------------------------------- remembered scores

namespace {

// Every position within two plies of fen, each visited with f at its ply.
template <class F>
void each_near_position(const char* fen, F f) {
    set_position(fen);
    f();
    for (int m : legal_moves()) {
        make_move(m);
        f();
        for (int n : legal_moves()) {
            make_move(n);
            f();
            unmake_move(n);
        }
        unmake_move(m);
    }
}

}  // namespace

// The memory of quiescence scores against evaluate() itself: a position
// remembered is recalled with its own score; a slot taken over by another
// key answers that key alone, and a cleared memory answers none.
TEST(Eval, ScoreMemoRecallsWhatEvaluateGives) {
    for (const char* fen : bench_positions) {
        SCOPED_TRACE(fen);
        score_memo_clear();
        int positions = 0;
        each_near_position(fen, [&] {
            int known = 0;
            if (recall_score(hash_key, known)) {  // seen before at this key: a transposition
                ASSERT_EQ(known, evaluate()) << position_fen();
            }
            remember_score(hash_key, evaluate());
            ASSERT_TRUE(recall_score(hash_key, known)) << position_fen();
            ASSERT_EQ(known, evaluate()) << position_fen();
            positions++;
        });
        EXPECT_GT(positions, 20);
        // the same walk again: whatever is still there is right
        each_near_position(fen, [&] {
            int known = 0;
            if (recall_score(hash_key, known)) {
                ASSERT_EQ(known, evaluate()) << position_fen();
            }
        });
    }

    const uint64_t key = 0x123456789abcdef0ull, same_slot = key + (uint64_t{1} << 40);
    score_memo_clear();
    int known = 0;
    EXPECT_FALSE(recall_score(key, known));
    for (uint64_t k : {uint64_t{0}, uint64_t{0xffff}, score_memo_mark})
        EXPECT_FALSE(recall_score(k, known)) << "an empty slot answers no key: " << k;
    remember_score(key, -1234);
    ASSERT_TRUE(recall_score(key, known));
    EXPECT_EQ(known, -1234);
    EXPECT_FALSE(recall_score(same_slot, known));
    EXPECT_FALSE(recall_score(key ^ (uint64_t{1} << 63), known));
    remember_score(same_slot, 32767);
    ASSERT_TRUE(recall_score(same_slot, known));
    EXPECT_EQ(known, 32767);
    EXPECT_FALSE(recall_score(key, known));
    remember_score(key, 40000);  // no room for it: not kept, and the slot stays as it was
    EXPECT_FALSE(recall_score(key, known));
    EXPECT_TRUE(recall_score(same_slot, known));
    forget_scores();  // a new search: what the last one remembered answers no key
    EXPECT_FALSE(recall_score(same_slot, known));
    remember_score(key, 77);
    ASSERT_TRUE(recall_score(key, known));
    EXPECT_EQ(known, 77);
    score_memo_clear();
    EXPECT_FALSE(recall_score(key, known));
}

// ---------------------------------------------------------------- after a null move

namespace {

// What the search reads of an evaluation at the current ply.
struct evaluation_image {
    int score;
    int counts[2][6];  // pawns, knights, bishops, rooks, queens, pieces
    uint8_t attacks[2][128];
    int mg[2], eg[2], danger[2], hung[2];
    int8_t file_pawns[2][10];
    uint8_t open_files[2][8];
    bool operator==(const evaluation_image&) const = default;
};

evaluation_image image_of(int score) {
    evaluation_image e{};
    e.score = score;
    const ply_record& r = ply_info[ply];
    for (int c = 0; c < 2; c++) {
        const int counts[6] = {r.pawns[c], r.knights[c], r.bishops[c], r.rooks[c], r.queens[c], r.pieces[c]};
        for (int k = 0; k < 6; k++) e.counts[c][k] = counts[k];
        for (int s = 0; s < 128; s++) e.attacks[c][s] = square_is_ok(s) ? attack_ptr[c][s] : 0;
        e.mg[c] = mg[c];
        e.eg[c] = eg[c];
        e.danger[c] = king_danger[c];
        e.hung[c] = hung_value(c);
        memcpy(e.file_pawns[c], file_pawns[c], sizeof file_pawns[c]);
        memcpy(e.open_files[c], open_files_near[c], sizeof open_files_near[c]);
    }
    return e;
}

}  // namespace

// The copy a null move's evaluation makes against evaluate() itself, at every
// position two plies from each bench position (in check or not: the
// evaluation does not ask).
TEST(Eval, AfterNullMoveSameAsEvaluate) {
    for (const char* fen : bench_positions) {
        SCOPED_TRACE(fen);
        each_near_position(fen, [&] {
            evaluate();
            make_null_move();
            EXPECT_TRUE(reached_by_null_move());
            const evaluation_image copied = image_of(evaluate_after_null());
            const evaluation_image fresh = image_of(evaluate());
            EXPECT_TRUE(copied == fresh) << position_fen() << ": score " << copied.score << " against " << fresh.score;
            unmake_null_move();
            attack_point_at(ply);
        });
    }
}
