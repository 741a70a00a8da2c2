// Geometry, attack tests, the three generators, exchange evaluation, perft.
#pragma once

#include <array>
#include <cstdint>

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

// The bit by which delta_table names each piece; pawns differ by colour.
inline constexpr int piece_attack_bit[16] = {0, 2, 4, 8, 16, 32, 64, 0, 0, 1, 4, 8, 16, 32, 64, 0};

struct delta_entry {
    uint16_t attack_mask;  // kinds that attack target from source, for target - source
    int16_t step;          // unit step from x toward y, for x - y on a line; else 0
};
static_assert(sizeof(delta_entry) == 4);
extern delta_entry delta_store[256];
inline constexpr delta_entry* delta_table = delta_store + 128;  // indexed -128..127
extern uint8_t king_distance[120];  // by |a - b| of two on-board squares

void build_delta_table();
void build_king_distance();
int attacked(int by, int square);
inline int in_check(int colour) { return attacked(colour ^ 1, king_square(colour)); }
int gives_check(int move);

// After make_move(m): 1 when m left the mover's king attacked, exactly as
// in_check(xside) answers. A king that was not in check before the move can
// only be exposed by its own step, by an e.p. capture, or by the moved piece
// leaving a line between the king and an enemy slider: only those cases need
// the full test; the rest is one look along the line through m's from-square.
inline int move_exposes_king(int m, int was_in_check) {
    const int k = king_square(xside);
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
