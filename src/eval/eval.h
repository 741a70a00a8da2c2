// Static evaluation and the per-ply attack tables it builds as it goes.
#pragma once

#include <array>
#include <cstdint>

#include "position/position.h"

// Attack byte: count of attackers in bits 0-2, then one bit per kind seen.
// A piece is entered as byte = (byte | kind) + 1.
inline constexpr int atk_count = 0x07;
inline constexpr int atk_pawn = 0x08;
inline constexpr int atk_minor = 0x10;
inline constexpr int atk_rook = 0x20;
inline constexpr int atk_queen = 0x40;
inline constexpr int atk_king = 0x80;

// Per ply and colour, 128 attack bytes between writable margins that absorb
// entries for off-board targets (at most 33 cells before, 33 after).
inline constexpr int attack_margin = 64;
extern uint8_t attack_store[max_plies][2][attack_margin + 128 + attack_margin];
extern uint8_t* attack_ptr[2];  // the pair of the ply last evaluated
inline void attack_point_at(int p) {
    attack_ptr[0] = &attack_store[p][0][attack_margin];
    attack_ptr[1] = &attack_store[p][1][attack_margin];
}

// Evaluation state, valid from one evaluate() to the next.
extern int32_t mg[2], eg[2];  // by colour, each from its own point of view
extern int32_t king_danger[2];
extern int8_t file_pawns[2][10];      // by file + 1; 0 and 9 are guard files
extern int8_t back_pawn_rank[2][10];  // rearmost pawn's rank; white 6 / black 1 if none
// by file: how many of the file and its two neighbours have no pawn of the
// colour, the guard files counted (file_pawns 0 at f, f + 1 and f + 2)
extern uint8_t open_files_near[2][8];

inline constexpr int endgame_material = 2730;
inline constexpr int full_material = 8460;

int evaluate();
// Attack tables and the pawn cache back to their start-up state.
void eval_state_clear();
void pawn_cache_clear();
void eval_reset();
void eval_pawns();
void eval_pieces();
void eval_king_safety();  // these two: middle game only, above endgame_material
void eval_development();
int passed_pawn_value(int c, int s);
int hung_value(int c);

// ---- tables: [colour][0x88 square], black mirrored by square ^ 0x70 ----
using square_table = std::array<std::array<int32_t, 128>, 2>;
extern const square_table knight_pst, knight_outpost, bishop_pst, rook_pst, queen_pst;
extern const square_table king_pst_mg, king_pst_eg;
extern const square_table pawn_pst_mg_default, pawn_pst_mg_ks, pawn_pst_mg_qs, pawn_pst_eg;
extern const square_table king_square_danger;
// A pawn's middle-game value (90 and its middle-game table) in the low half of
// a word, its end-game value (100 and pawn_pst_eg) in the high half: all are
// positive, so sums over any set of pawns keep the halves apart.
using pawn_value_table = std::array<std::array<uint64_t, 128>, 2>;
extern const pawn_value_table pawn_values_default, pawn_values_ks, pawn_values_qs;
extern const int32_t bishop_mob[14], rook_mob[15];
extern const int32_t passed_bonus[8];
extern const int32_t development_penalty[6];
extern const std::array<uint8_t, 256> attack_kind_danger;  // by an attack byte of kind bits
