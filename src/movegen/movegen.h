// Geometry, attack tests, the three generators, exchange evaluation, perft.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "position/position.h"

// Direction lists end with 0 (pawn triples are always read as three entries);
// their order is the order moves are generated and attacks entered.
inline constexpr int king_dirs[9] = {-1, 1, 16, -16, 15, 17, -15, -17, 0};
inline constexpr int knight_dirs[9] = {14, 31, 33, 18, -14, -31, -33, -18, 0};
inline constexpr int bishop_dirs[5] = {15, 17, -15, -17, 0};
inline constexpr int rook_dirs[5] = {-1, 1, 16, -16, 0};
inline constexpr int queen_dirs[9] = {-1, 1, 16, -16, 15, 17, -15, -17, 0};
// capture toward the a-file, capture toward the h-file, push
inline constexpr int pawn_dirs[2][3] = {{15, 17, 16}, {-17, -15, -16}};
// clang-format off
inline constexpr const int* piece_dirs[16] = {
    nullptr,    pawn_dirs[0], knight_dirs, bishop_dirs, rook_dirs, queen_dirs, king_dirs, nullptr,
    nullptr,    pawn_dirs[1], knight_dirs, bishop_dirs, rook_dirs, queen_dirs, king_dirs, nullptr};
// clang-format on

// Rank counted from each side's first rank; 0 on off-board square numbers.
inline constexpr std::array<std::array<int32_t, 128>, 2> relative_rank = [] {
    std::array<std::array<int32_t, 128>, 2> t{};
    for (int s = 0; s < 128; s++)
        if (square_is_ok(s)) {
            t[0][s] = s >> 4;
            t[1][s] = 7 - (s >> 4);
        }
    return t;
}();
// relative ranks by name
enum rank_name : int {
    first_rank,
    second_rank,
    third_rank,
    fourth_rank,
    fifth_rank,
    sixth_rank,
    seventh_rank,
    eighth_rank
};
// The same tests as compares of an on-board square's number, for a colour
// known at compile time: whether s lies on relative rank rr, or on it or
// beyond it (toward the other side).
template <int c>
inline constexpr bool on_rank(int s, int rr) {
    return s >> 4 == (c == 0 ? rr : 7 - rr);
}
template <int c>
inline constexpr bool on_or_past_rank(int s, int rr) {
    return c == 0 ? s >= 16 * rr : s < 16 * (8 - rr);
}
static_assert([] {
    for (int s = 0; s < 128; s++)
        for (int rr = first_rank; rr <= eighth_rank; rr++) {
            if (!square_is_ok(s)) continue;
            const int on[2] = {on_rank<0>(s, rr), on_rank<1>(s, rr)};
            const int past[2] = {on_or_past_rank<0>(s, rr), on_or_past_rank<1>(s, rr)};
            for (int c = 0; c < 2; c++)
                if (on[c] != (relative_rank[c][s] == rr) || past[c] != (relative_rank[c][s] >= rr)) return false;
        }
    return true;
}());

// The bit by which delta_table names each piece; pawns differ by colour.
inline constexpr int piece_attack_bit[16] = {0, 2, 4, 8, 16, 32, 64, 0, 0, 1, 4, 8, 16, 32, 64, 0};

struct delta_entry {
    uint16_t attack_mask;  // kinds that attack target from source, for target - source
    int16_t step;          // unit step from x toward y, for x - y on a line; else 0
};
static_assert(sizeof(delta_entry) == 4);
inline constexpr std::array<delta_entry, 256> delta_store = [] {
    std::array<delta_entry, 256> t{};
    delta_entry* const by_delta = t.data() + 128;
    for (int i = 0; knight_dirs[i]; i++) by_delta[knight_dirs[i]].attack_mask |= (uint16_t)piece_attack_bit[KNIGHT];
    for (int i = 0; king_dirs[i]; i++) by_delta[king_dirs[i]].attack_mask |= (uint16_t)piece_attack_bit[KING];
    by_delta[15].attack_mask |= (uint16_t)piece_attack_bit[white_pawn];
    by_delta[17].attack_mask |= (uint16_t)piece_attack_bit[white_pawn];
    by_delta[-15].attack_mask |= (uint16_t)piece_attack_bit[black_pawn];
    by_delta[-17].attack_mask |= (uint16_t)piece_attack_bit[black_pawn];
    for (int s = 0; s < 128; s++) {
        if (!square_is_ok(s)) continue;
        for (int pass = 0; pass < 2; pass++) {
            const int* dirs = pass == 0 ? bishop_dirs : rook_dirs;
            const int bits = piece_attack_bit[pass == 0 ? BISHOP : ROOK] | piece_attack_bit[QUEEN];
            for (int i = 0; dirs[i]; i++)
                for (int to = s + dirs[i]; square_is_ok(to); to += dirs[i]) {
                    by_delta[s - to].attack_mask |= (uint16_t)bits;
                    by_delta[s - to].step = (int16_t)dirs[i];
                }
        }
    }
    return t;
}();
inline constexpr const delta_entry* delta_table = delta_store.data() + 128;  // indexed -128..127
// by |a - b| of two on-board squares
inline constexpr std::array<uint8_t, 120> king_distance = [] {
    std::array<uint8_t, 120> t{};
    for (int a = 0; a < 128; a++)
        for (int b = 0; b < 128; b++) {
            if (!square_is_ok(a) || !square_is_ok(b)) continue;
            const int df = (a & 15) - (b & 15), dr = (a >> 4) - (b >> 4), d = a - b;
            const int f = df < 0 ? -df : df, r = dr < 0 ? -dr : dr;
            t[d < 0 ? -d : d] = (uint8_t)(f > r ? f : r);
        }
    return t;
}();
int attacked(int c, int s);  // whether colour c attacks square s
inline int in_check(int c) { return attacked(c ^ 1, king_square(c)); }

// First cell that is neither o nor empty, walking from t by step.
inline int first_piece_past(int t, int step, int o) {
    t += step;
    while (t == o || board[t] == empty) t += step;
    return board[t];
}

// The check test of a move before it is made: the piece it puts on the
// to-square (a promotion's new piece) against the enemy king, or a slider of
// ours behind the square it leaves. Inline: the search asks it of every move.
inline int gives_check(int move) {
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

// Whether the mover's king, after a one-square step from `from` to `to`,
// stands attacked there, read from the enemy's attack table of the position
// before the step: the enemy king beside it (its entry is the only one that
// can carry a byte round to 0), an attack on the square already, or a slider
// behind the old square on the line the king left, which the king shielded.
inline int king_step_attacked(int from, int to, int e, const uint8_t* enemy_attacks) {
    if (king_distance[abs(to - king_square(e))] <= 1 || enemy_attacks[to]) return 1;
    const int d = from - to;
    int t = from + d;
    while (board[t] == empty) t += d;
    const int v = board[t];
    if ((v >> 3) != e) return 0;
    const int kind = v & 7;
    return kind == QUEEN || kind == ((delta_table[d].attack_mask & piece_attack_bit[BISHOP]) ? BISHOP : ROOK);
}

// After make_move(m): 1 when m left the mover's king attacked, exactly as
// in_check(xside) answers. A king that was not in check before the move can
// only be exposed by its own step, by an e.p. capture, or by the moved piece
// leaving a line between the king and an enemy slider: only those cases need
// the full test; the rest is one look along the line through m's from-square.
// With the enemy's attack table of the position before m, a king's step is
// answered from it.
inline int move_exposes_king(int m, int was_in_check, const uint8_t* enemy_attacks = nullptr) {
    const int k = king_square(xside);
    if (move_to(m) == k && enemy_attacks && !(m & move_castle))
        return king_step_attacked(move_from(m), k, side, enemy_attacks);
    if (was_in_check || move_to(m) == k || (m & move_ep)) return in_check(xside);
    const delta_entry& line = delta_table[k - move_from(m)];
    if (!line.step) return 0;
    int t = k + line.step;
    while (board[t] == empty) t += line.step;
    const int v = board[t];
    if ((v >> 3) != side) return 0;
    const int kind = v & 7;
    return kind == QUEEN || kind == ((line.attack_mask & piece_attack_bit[BISHOP]) ? BISHOP : ROOK);
}

// Before a move m that is neither e.p. nor castling, of a side not in
// check: 1 when making it would leave the mover's king attacked, exactly as
// move_exposes_king would answer after make_move(m). (A piece taken on the
// to-square cannot attack that square, and only the from- and to-squares
// change on the line from the king.) With the enemy's attack table, a king's
// step is answered from it.
inline int exposes_king_unmade(int m, const uint8_t* enemy_attacks = nullptr) {
    const int from = move_from(m), to = move_to(m), k = king_square(side);
    if (from == k) {
        if (enemy_attacks) return king_step_attacked(from, to, xside, enemy_attacks);
        board[from] = empty;  // the king's own cell does not shield its new square
        const int attacked_there = attacked(xside, to);
        board[from] = piece_of(KING, side);
        return attacked_there;
    }
    const delta_entry& line = delta_table[k - from];
    if (!line.step) return 0;
    int t = k + line.step;
    while (t != to && (board[t] == empty || t == from)) t += line.step;  // from vacated, to filled
    if (t == to) return 0;
    const int v = board[t];
    if ((v >> 3) != xside) return 0;
    const int kind = v & 7;
    return kind == QUEEN || kind == ((line.attack_mask & piece_attack_bit[BISHOP]) ? BISHOP : ROOK);
}

// ---- generators: write the current ply's list, end in ply_info[ply + 1] ----
void generate_moves();
void generate_captures();
void generate_evasions();
int find_checkers();
extern uint8_t evasion_targets[128];

// ---- static exchange evaluation, in pawn units ----
inline constexpr int see_value[17] = {0, 1, 3, 3, 5, 10, 100, 0, 0, 1, 3, 3, 5, 10, 100, 0, 0};
inline constexpr int attack_kind_bit[7] = {0, 0x08, 0x10, 0x10, 0x20, 0x40, 0x80};
extern uint8_t least_attacker_value[256];
extern uint8_t next_attackers[256];
// [target type - 1][capturing side's byte * 256 + owner's byte]
extern uint8_t swap_table[6][65536];
int swap_gain(int x, int y, int v);
void build_swap_table();
int quicksee(int move);

// ---- move text to move, and whether the position can be played ----
// The generated move whose text this is (promotion letter in either case), or 0.
int parse_move(const char* text);
// Why the current position cannot be generated, evaluated or searched, or null.
const char* position_unplayable();

// ---- perft: the number of legal nodes of every level below this one ----
inline constexpr int perft_max_depth = 50;
int64_t perft(int depth);
