#include <cstdlib>

#include "movegen.h"

// A slider of code p on line with square s attacks it when the first piece
// met walking from s toward it is a piece of that code.
static inline bool line_attacks(int s, int from, int bit, int p) {
    const delta_entry& e = delta_table[s - from];
    if (!(e.attack_mask & bit)) return false;
    int t = s + e.step;
    while (board[t] == empty) t += e.step;
    return board[t] == p;
}

// The colour a constant, so that its list heads and pawn cells sit at fixed places.
template <int c>
static int attacked_by(int s) {
    constexpr int base = 0xb0 | (c << 3);
    for (int n = next_list[base | KNIGHT]; n <= 127; n = next_list[n])
        if (delta_table[n - s].attack_mask == piece_attack_bit[KNIGHT]) return 1;
    for (int b = next_list[base | BISHOP]; b <= 127; b = next_list[b])
        if (line_attacks(s, b, piece_attack_bit[BISHOP], piece_of(BISHOP, c))) return 1;
    for (int r = next_list[base | ROOK]; r <= 127; r = next_list[r])
        if (line_attacks(s, r, piece_attack_bit[ROOK], piece_of(ROOK, c))) return 1;
    for (int q = next_list[base | QUEEN]; q <= 127; q = next_list[q])
        if (line_attacks(s, q, piece_attack_bit[QUEEN], piece_of(QUEEN, c))) return 1;
    if (c == 1) {
        if (board[s + 15] == black_pawn || board[s + 17] == black_pawn) return 1;
    } else {
        if (board[s - 15] == white_pawn || board[s - 17] == white_pawn) return 1;
    }
    return king_distance[abs(king_square(c) - s)] <= 1;
}

int attacked(int c, int s) {
    assert((c == 0 || c == 1) && square_is_ok(s));
    return c == 0 ? attacked_by<0>(s) : attacked_by<1>(s);
}
