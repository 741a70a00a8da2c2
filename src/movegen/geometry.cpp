#include <cstdlib>
#include <cstring>

#include "movegen.h"

delta_entry delta_store[256];
uint8_t king_distance[120];

void build_delta_table() {
    memset(delta_store, 0, sizeof delta_store);
    for (int i = 0; knight_dirs[i]; i++) delta_table[knight_dirs[i]].attack_mask |= piece_attack_bit[KNIGHT];
    for (int i = 0; king_dirs[i]; i++) delta_table[king_dirs[i]].attack_mask |= piece_attack_bit[KING];
    delta_table[15].attack_mask |= piece_attack_bit[white_pawn];
    delta_table[17].attack_mask |= piece_attack_bit[white_pawn];
    delta_table[-15].attack_mask |= piece_attack_bit[black_pawn];
    delta_table[-17].attack_mask |= piece_attack_bit[black_pawn];
    for (int o = 0; o < 128; o++) {
        if (!square_is_ok(o)) continue;
        for (int i = 0; bishop_dirs[i]; i++)
            for (int t = o + bishop_dirs[i]; square_is_ok(t); t += bishop_dirs[i]) {
                delta_table[o - t].attack_mask |= piece_attack_bit[BISHOP] | piece_attack_bit[QUEEN];
                delta_table[o - t].step = (int16_t)bishop_dirs[i];
            }
        for (int i = 0; rook_dirs[i]; i++)
            for (int t = o + rook_dirs[i]; square_is_ok(t); t += rook_dirs[i]) {
                delta_table[o - t].attack_mask |= piece_attack_bit[ROOK] | piece_attack_bit[QUEEN];
                delta_table[o - t].step = (int16_t)rook_dirs[i];
            }
    }
}

void build_king_distance() {
    for (int a = 0; a < 128; a++)
        for (int b = 0; b < 128; b++) {
            if (!square_is_ok(a) || !square_is_ok(b)) continue;
            int df = abs((a & 15) - (b & 15)), dr = abs((a >> 4) - (b >> 4));
            king_distance[abs(a - b)] = (uint8_t)(df > dr ? df : dr);
        }
}

// A slider of code p on line with square attacks it when the first piece met
// walking from square toward it is a piece of that code.
static inline bool line_attacks(int square, int from, int bit, int p) {
    const delta_entry& e = delta_table[square - from];
    if (!(e.attack_mask & bit)) return false;
    int t = square + e.step;
    while (board[t] == empty) t += e.step;
    return board[t] == p;
}

int attacked(int by, int square) {
    assert((by == 0 || by == 1) && square_is_ok(square));
    int base = 0xb0 | (by << 3);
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

// First cell that is neither o nor empty, walking from t by step.
static inline int first_piece_past(int t, int step, int o) {
    t += step;
    while (t == o || board[t] == empty) t += step;
    return board[t];
}

int gives_check(int move) {
    assert(square_is_ok(move_from(move)) && square_is_ok(move_to(move)));
    int o = move_from(move), t = move_to(move), k = king_square(xside);
    int p = (move & promo_mask) ? promo_kind[(move >> 16) & 15] : board[o];

    if (delta_table[k - t].attack_mask & piece_attack_bit[p]) {
        int kind = p & 7;
        if (kind == PAWN || kind == KNIGHT || kind == KING) return 1;
        if (first_piece_past(t, delta_table[t - k].step, o) == piece_of(KING, xside)) return 1;
    }
    const delta_entry& ko = delta_table[k - o];
    if (ko.step == delta_table[k - t].step) return 0;
    if (ko.attack_mask & piece_attack_bit[BISHOP]) {
        int v = first_piece_past(k, ko.step, o);
        if (v == piece_of(BISHOP, side) || v == piece_of(QUEEN, side)) return 1;
    }
    if (ko.attack_mask & piece_attack_bit[ROOK]) {
        int v = first_piece_past(k, ko.step, o);
        return v == piece_of(ROOK, side) || v == piece_of(QUEEN, side);
    }
    return 0;
}
