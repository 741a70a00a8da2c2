#include "eval.h"

// Grids are white's, laid out like the board: rank 8 first, files a to h.
using grid = std::array<int32_t, 64>;

// White's e4 is 0x34, so it reads g[(7 - 3) * 8 + 4] = g[36]; the same value goes to black's e5,
// 0x34 ^ 0x70 = 0x44. The flip changes the rank alone, so a grid that is uneven between files
// stays so for both colours.
static constexpr square_table from_grid(const grid& g) {
    square_table t{};
    for (int s = 0; s < 128; s++) {
        // Off-board cells keep the zero from t{}. Without the skip, s = 0x08 would ask for g[64],
        // one past the end.
        if (!square_is_ok(s)) continue;
        t[0][s] = g[(7 - (s >> 4)) * 8 + (s & 15)];
        t[1][s ^ 0x70] = t[0][s];
    }
    return t;
}

// clang-format off
constexpr square_table knight_pst = from_grid({
    -20, -15, -10, -10, -10, -10, -15, -20,
    -15,  -5,   2,   2,   2,   0,  -5, -15,
    -10,   0,   8,   8,   8,   8,   0, -10,
    -10,   0,   6,  10,  10,   6,   0, -10,
    -10,   0,   6,  10,  10,   6,   0, -10,
    -10,   0,   5,   5,   5,   5,   0, -10,
    -15,  -5,   0,   2,   2,   0,  -2, -15,
    -20, -15, -10, -10, -10, -10, -15, -20});

// Non-zero only on files c to f and ranks 4 to 7, with rank 4 limited to d and e; black's mirror
// covers ranks 5 to 2.
constexpr square_table knight_outpost = from_grid({
    0, 0,  0,  0,  0,  0, 0, 0,
    0, 0,  6, 10, 10,  6, 0, 0,
    0, 0, 10, 18, 18, 10, 0, 0,
    0, 0, 10, 18, 18, 10, 0, 0,
    0, 0,  0,  8,  8,  0, 0, 0,
    0, 0,  0,  0,  0,  0, 0, 0,
    0, 0,  0,  0,  0,  0, 0, 0,
    0, 0,  0,  0,  0,  0, 0, 0});

constexpr square_table bishop_pst = from_grid({
    0,  2,  0,  0,  0,  0,  2, 0,
    0,  4,  3,  2,  2,  3,  4, 0,
    2,  5,  8,  8,  8,  8,  5, 2,
    2,  8,  8, 12, 12,  8,  8, 2,
    2,  6,  8, 10, 10,  8,  6, 2,
    2,  4,  8,  6,  6,  8,  4, 2,
    0,  7,  2,  2,  2,  2,  7, 0,
    2, -1, -2, -5, -5, -2, -1, 2});

constexpr square_table rook_pst = from_grid({
     4,  6,  8, 10, 10,  8,  6,  4,
     8, 10, 12, 14, 14, 12, 10,  8,
     4,  6,  8, 10, 10,  8,  6,  6,
    -1,  1,  3,  5,  5,  3,  1, -1,
    -1,  1,  3,  5,  5,  3,  1, -1,
    -1,  1,  3,  5,  5,  3,  1, -1,
    -1,  1,  3,  5,  5,  3,  1, -1,
    -1,  1,  3,  5,  5,  3,  1, -1});

constexpr square_table queen_pst = from_grid({
    -2,  1,  2,  3,  3,  2,  1, -2,
     2,  4,  8, 12, 12,  8,  4,  2,
     1,  4,  6, 12, 12,  6,  4,  1,
     1,  3,  6, 10, 10,  6,  3,  1,
     0,  2,  4,  8,  8,  4,  2,  0,
     0,  1,  4,  4,  4,  4,  1,  0,
    -2,  0,  2,  3,  3,  2,  0, -2,
    -5, -4, -3,  0,  0, -3, -4, -5});

// Black's king table differs from the mirror on b8: 4 where white has 5 on b1.
constexpr square_table king_pst_mg = [] {
    square_table t = from_grid({
        -20, -20, -20, -20, -20, -20, -20, -20,
        -20, -20, -20, -20, -20, -20, -20, -20,
        -20, -20, -20, -20, -20, -20, -20, -20,
        -20, -20, -20, -20, -20, -20, -20, -20,
        -20, -20, -20, -20, -20, -20, -20, -20,
        -10, -10, -10, -10, -10, -10, -10, -10,
         -1,   0, -10, -10, -10, -10,   0,  -1,
          3,   5,   4,  -5,  -5,  -2,   4,   2});
    // 113 is 0x71, b8. from_grid has just mirrored b1's 5 there, so this must come after it.
    t[1][113] = 4;
    return t;
}();

constexpr square_table king_pst_eg = from_grid({
    -20, -15, -10, -10, -10, -10, -15, -20,
    -15,  -5,   0,   0,   0,   0,  -5, -11,
    -15,   0,   5,   5,   5,   5,   0, -15,
     -8,   0,   5,  12,  12,   5,   0,  -8,
     -8,   0,   5,  12,  12,   5,   0,  -8,
    -15,   0,   5,   5,   5,   5,   0, -15,
    -15,  -5,   0,   0,   0,   0,  -5, -11,
    -20, -15, -10, -10, -10, -10, -15, -20});

// Used for both colours when the kings share a wing or either stands on the e-file (wings_of gives
// 0).
constexpr square_table pawn_pst_mg_default = from_grid({
     0,  0,  0,   0,   0,  0,  0,  0,
     2,  5,  7,  10,  10,  7,  5,  2,
     0,  3,  5,   8,   8,  5,  3,  0,
    -1,  2,  4,   8,   8,  4,  2, -1,
    -3,  1,  9,  15,  15,  9,  1, -3,
    -4, -1,  1,   0,   0,  1, -1, -4,
    -4, -2, -2, -10, -10, -2, -2, -4,
     0,  0,  0,   0,   0,  0,  0,  0});

// own king on f..h, enemy king on a..d: pawns before the own king stay back
constexpr square_table pawn_pst_mg_ks = from_grid({
      0,   0,   0,  0,  0,  0,  0,  0,
      0,   0,   0,  0,  0,  0,  0,  0,
      0,   0,   5,  0,  0,  0,  0,  0,
     -3,  -3,  -3, 10,  4,  0,  0,  0,
     -6,  -6,  -6,  6, 10,  4,  4,  4,
     -9,  -9,  -9,  0,  6,  8,  8,  8,
    -12, -12, -12,  0,  0,  9, 10, 10,
      0,   0,   0,  0,  0,  0,  0,  0});

// own king on a..d, enemy king on f..h
constexpr square_table pawn_pst_mg_qs = from_grid({
     0,  0,  0,  0,  0,   0,   0,   0,
     0,  0,  0,  0,  0,   0,   0,   0,
     0,  0,  0,  0,  0,   5,   0,   0,
     0,  0,  0,  4, 10,  -3,  -3,  -3,
     4,  4,  4, 10,  6,  -6,  -6,  -6,
     8,  8,  8,  6,  0,  -9,  -9,  -9,
    10, 10, 10,  0,  0, -12, -12, -12,
     0,  0,  0,  0,  0,   0,   0,   0});

// Depends on the rank alone, four points a step, whichever wings the kings are on.
constexpr square_table pawn_pst_eg = from_grid({
     0,  0,  0,  0,  0,  0,  0,  0,
    12, 12, 12, 12, 12, 12, 12, 12,
     8,  8,  8,  8,  8,  8,  8,  8,
     4,  4,  4,  4,  4,  4,  4,  4,
     0,  0,  0,  0,  0,  0,  0,  0,
    -4, -4, -4, -4, -4, -4, -4, -4,
    -8, -8, -8, -8, -8, -8, -8, -8,
     0,  0,  0,  0,  0,  0,  0,  0});

// king_of() adds this to the danger before squaring it, so a step costs more when the king is
// already under pressure: 3 on top of 1 raises the penalty from 1 to 16, on top of 4 from 16 to
// 49. Keep entries non-negative, as the square would turn a negative sum into a penalty.
constexpr square_table king_square_danger = from_grid({
    3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3,
    2, 2, 2, 2, 2, 2, 2, 2,
    1, 1, 1, 1, 1, 1, 1, 1,
    1, 0, 0, 0, 0, 0, 0, 1});

// With the default table a white pawn on e2 holds 90 - 10 = 80 low and 100 - 8 = 92 high. A
// negative low half would sign-extend when widened and overwrite the high one, hence the assertion
// below.
static constexpr pawn_value_table pawn_values_of(const square_table& mg) {
    pawn_value_table t{};
    for (int c = 0; c < 2; c++)
        for (int s = 0; s < 128; s++)
            if (square_is_ok(s)) t[c][s] = (uint64_t)(90 + mg[c][s]) | (uint64_t)(100 + pawn_pst_eg[c][s]) << 32;
    return t;
}
constexpr pawn_value_table pawn_values_default = pawn_values_of(pawn_pst_mg_default);
constexpr pawn_value_table pawn_values_ks = pawn_values_of(pawn_pst_mg_ks);
constexpr pawn_value_table pawn_values_qs = pawn_values_of(pawn_pst_mg_qs);
static_assert([] {
    for (const square_table* mg : {&pawn_pst_mg_default, &pawn_pst_mg_ks, &pawn_pst_mg_qs})
        for (int c = 0; c < 2; c++)
            for (int s = 0; s < 128; s++)
                if (90 + (*mg)[c][s] <= 0 || 100 + pawn_pst_eg[c][s] <= 0) return false;
    return true;
}());

// by the number of empty squares a piece reaches along its rays
constexpr int32_t bishop_mob[14] = {-15, -5, 0, 5, 10, 15, 20, 24, 28, 32, 36, 38, 40, 42};
// One entry for each reach from 0 to 14, the most a rook has on an empty board; a bishop's 13
// gives its table 14.
constexpr int32_t rook_mob[15] = {-15, -5, -2, 0, 3, 6, 9, 12, 15, 18, 20, 22, 24, 25, 26};

// Indexed by relative_rank. passed_pawn_value() halves the entry if the square ahead is occupied
// and adds twice the entry per supporting pawn: 55 with a free path and one supporter makes 165,
// before the rook and king terms. The middle game gets half of the result.
constexpr int32_t passed_bonus[8] = {0, 5, 10, 20, 35, 55, 90, 0};
// Indexed by minors still at home (0 to 4) plus one while any castling right remains, so 5 is the
// maximum: 100 at the start position, 41 with two minors out and a right left.
constexpr int32_t development_penalty[6] = {0, 10, 21, 41, 65, 100};

// By the enemy kinds seen around a king (attack-byte kind bits >> 3):
// bit 0 pawn, 1 minor, 2 rook, 3 queen, 4 king.
static constexpr uint8_t kind_danger[32] = {
    0, 0, 0, 0,  0, 0, 1, 1,  0, 1, 2, 2,  2, 3, 3, 3,   // no king
    0, 0, 0, 0,  1, 1, 2, 2,  2, 3, 3, 3,  3, 3, 3, 3};  // with the king
// clang-format on
// the same by the whole attack byte, its count bits aside
constexpr std::array<uint8_t, 256> attack_kind_danger = [] {
    std::array<uint8_t, 256> t{};
    // The shift drops the count bits, which king_of() has merged from several cells and which mean
    // nothing there. Minor and queen, 0x50, give index 10 and danger 2; with the king, 0xd0 gives
    // index 26 and danger 3.
    for (int b = 0; b < 256; b++) t[b] = kind_danger[b >> 3];
    return t;
}();

static_assert(knight_pst[0][e7] == 2 && knight_pst[0][f7] == 0);
static_assert(rook_pst[0][h6] == 6 && rook_pst[1][h3] == 6);
static_assert(king_pst_mg[0][b1] == 5 && king_pst_mg[1][b8] == 4);
static_assert(king_pst_eg[0][h7] == -11 && king_pst_eg[0][a7] == -15);
