#include <cstdlib>

#include "movegen.h"

// A slider of code p on line with square attacks it when the first piece met
// walking from square toward it is a piece of that code.
static inline bool line_attacks(int square, int from, int bit, int p) {
    const delta_entry& e = delta_table[square - from];
    if (!(e.attack_mask & bit)) return false;
    int t = square + e.step;
    while (board[t] == empty) t += e.step;
    return board[t] == p;
}

// The colour a constant, so that its list heads and pawn cells sit at fixed places.
template <int by>
static int attacked_by(int square) {
    constexpr int base = 0xb0 | (by << 3);
    for (int n = next_list[base | KNIGHT]; n <= 127; n = next_list[n])
        if (delta_table[n - square].attack_mask == piece_attack_bit[KNIGHT]) return 1;
    for (int b = next_list[base | BISHOP]; b <= 127; b = next_list[b])
        if (line_attacks(square, b, piece_attack_bit[BISHOP], piece_of(BISHOP, by))) return 1;
    for (int r = next_list[base | ROOK]; r <= 127; r = next_list[r])
        if (line_attacks(square, r, piece_attack_bit[ROOK], piece_of(ROOK, by))) return 1;
    for (int q = next_list[base | QUEEN]; q <= 127; q = next_list[q])
        if (line_attacks(square, q, piece_attack_bit[QUEEN], piece_of(QUEEN, by))) return 1;
    if (by == 1) {
        if (board[square + 15] == black_pawn || board[square + 17] == black_pawn) return 1;
    } else {
        if (board[square - 15] == white_pawn || board[square - 17] == white_pawn) return 1;
    }
    return king_distance[abs(king_square(by) - square)] <= 1;
}

int attacked(int by, int square) {
    assert((by == 0 || by == 1) && square_is_ok(square));
    return by == 0 ? attacked_by<0>(square) : attacked_by<1>(square);
}
