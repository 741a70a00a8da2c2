#include <array>

#include "eval.h"
#include "movegen/movegen.h"

// Shelter value of what stands in front of a king, by the king's colour and
// the board value: own pawn 18, own knight 2, own bishop 6, anything else 0.
// Row 1 holds the halves (truncated) used for the second rank in front.
static constexpr auto shield_value = [] {
    std::array<std::array<std::array<int, 33>, 2>, 2> t{};
    for (int c = 0; c < 2; c++) {
        t[0][c][piece_of(PAWN, c)] = 18;
        t[0][c][piece_of(KNIGHT, c)] = 2;
        t[0][c][piece_of(BISHOP, c)] = 6;
        for (int v = 0; v < 33; v++) t[1][c][v] = t[0][c][v] / 2;
    }
    return t;
}();

static constexpr int open_file_danger(int pawns_on_file) { return pawns_on_file == 0 ? 1 : 0; }

void eval_king_safety() {
    if (ply_info[ply].material <= endgame_material) return;

    for (int c = 0; c < 2; c++) {
        const int k = king_square(c), f1 = c == 0 ? 16 : -16;
        int shelter = 0;
        for (int d = -1; d <= 1; d++) {
            shelter += shield_value[0][c][board[k + f1 + d]];
            shelter += shield_value[1][c][board[k + 2 * f1 + d]];
        }
        mg[c] += shelter;
    }

    for (int c = 0; c < 2; c++) {
        const int k = king_square(c), e = c ^ 1, f = k & 15, ahead = c == 0 ? 32 : -32;
        const uint8_t* E = attack_ptr[e];
        int d = king_square_danger[c][k], kinds = 0;
        for (int i = 0; i < 8; i++) {
            int n = k + king_dirs[i];
            if (!square_is_ok(n)) continue;
            int x = E[n];
            if (x) {
                d += (x & atk_count) + 1;
                kinds |= x;
            }
        }
        d += open_file_danger(file_pawns[c][f]) + open_file_danger(file_pawns[c][f + 1]) +
             open_file_danger(file_pawns[c][f + 2]);
        for (int j = -1; j <= 1; j++)
            if (square_is_ok(k + ahead + j)) kinds |= E[k + ahead + j];
        d += attack_kind_danger[kinds >> 3];
        king_danger[c] = d;
    }
    mg[0] -= king_danger[0] * king_danger[0];
    mg[1] -= king_danger[1] * king_danger[1];
}
