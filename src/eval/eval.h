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
// evaluate() of a position reached by a null move from the one evaluated at
// the ply before: the same board, so the same tables, counters, accumulators
// and file data, and the score for the other side to move.
int evaluate_after_null();
// Every global of the layer back to its start-up value: the attack tables
// and the pawn cache.
void reset_eval_layer();
void pawn_cache_clear();
// evaluate()'s first step: attack_ptr at this ply's tables (the terms then
// write everything they read).
void eval_reset();
void eval_pawns();
void eval_pieces();
void eval_king_safety();  // these two: middle game only, above endgame_material
void eval_development();
int passed_pawn_value(int c, int s);
int hung_value(int c);

// ---- scores remembered at the quiescence horizon ----
// A quiescence node that stands pat reads nothing of its evaluation but the
// score: one whose position was evaluated there before, with a score that
// reaches beta, returns it without building the tables again. The score is
// the position's own (board, side to move and castling rights: what the key
// holds), so an entry never goes stale within a search. An entry holds bits
// 17-63 of the key mixed with the search's salt, a set bit 16 (an empty slot,
// 0, answers no key) and the score in 16 bits, in the slot of the key's low
// bits: 61 bits of the key are compared. Each search has a salt of its own,
// so that the entries of earlier ones answer none of its keys (a refused FEN
// leaves a key of 0, and two searches may then give one key to two
// positions) without a clearing. Its plain version is evaluate() itself
// (tests/eval_test.cpp).
inline constexpr int score_memo_size = 65536;
inline constexpr uint64_t score_memo_mark = uint64_t{1} << 16;
extern uint64_t score_memo[score_memo_size];
extern uint64_t score_memo_salt;
void score_memo_clear();  // every slot emptied and the salt back to 0
inline void forget_scores() { score_memo_salt += 0x9e3779b97f4a7c15ull; }
inline uint64_t& score_memo_slot(uint64_t key) { return score_memo[key & (score_memo_size - 1)]; }
inline bool recall_score(uint64_t key, int& score) {
    const uint64_t e = score_memo_slot(key);
    score = (int16_t)(uint16_t)e;
    return ((e ^ ((key ^ score_memo_salt) | score_memo_mark)) >> 16) == 0;
}
inline void remember_score(uint64_t key, int score) {
    if (score == (int16_t)score)
        score_memo_slot(key) = ((key ^ score_memo_salt) & ~uint64_t{0xffff}) | score_memo_mark | (uint16_t)score;
}

// ---- the evaluation explained (the explain command) ----
// The terms are instantiated twice: the search's, and a traced one that also
// writes every figure it adds into `explanation`, by part, colour and phase,
// and by square for the parts that belong to a piece or a square. The parts
// are listed in the order of their steps; each figure a step adds to an
// accumulator belongs to exactly one of its parts.
enum eval_step : uint8_t { step_pawns, step_pieces, step_king_safety, step_development, eval_steps };
// clang-format off
enum eval_part : uint8_t {
    part_pawn_material, part_pawn_square, part_doubled, part_unsupported, part_passed,
    part_king_value, part_material, part_piece_square, part_mobility, part_outposts, part_rook_files,
    part_seventh_rank, part_bishop_pair,
    // king safety takes shelter - d * d, d the danger count: d * d is split
    // as d times each addend of d, so that each unit of danger costs d
    part_shelter, part_king_square, part_king_attack, part_open_files, part_attacker_kinds,
    part_undeveloped, part_centre_pawns, part_shut_in,
    eval_parts,
    part_hung = eval_parts,  // by square only: what hung_value counts for each piece
};
// clang-format on
// a step's parts run from its first part up to the next step's
inline constexpr eval_part first_part[eval_steps + 1] = {part_pawn_material, part_king_value, part_shelter,
                                                         part_undeveloped, eval_parts};

struct explained_square {
    uint8_t part, colour, square;
    int32_t mg, eg;  // part_hung: the value in mg, 0 in eg
};
// A colour has 16 pieces at most, each with five figures at most (material,
// table and three of its kind's terms), and 19 squares of shelter, king and
// centre; its hung pieces 15: 2 * (80 + 19 + 15) entries.
inline constexpr int explained_square_room = 228;
struct eval_explanation {
    int32_t part[eval_parts][2][2];  // [part][colour][0 middle game, 1 end game]
    int32_t step[eval_steps][2][2];  // what each step changed in mg and eg
    int32_t mg[2], eg[2];            // the accumulators at the end
    int32_t danger[2];               // king safety's danger counts; 0 when it is skipped
    int32_t material;                // the material figure of the record
    int32_t blended;                 // white's view, before the drawn-material rule
    bool drawn;                      // the drawn-material rule set the score to 0
    int32_t score;                   // what evaluate() returns
    int32_t hung[2];                 // hung_value of each colour
    int squares;                     // entries of square in use, in the order the terms add them
    std::array<explained_square, explained_square_room> square;  // the figures that are not 0
};
extern eval_explanation explanation;

// evaluate() traced: explanation cleared, then filled, and both colours'
// hung values; the same side effects as evaluate(), but the pawn cache is
// neither read nor written (every pawn term is worked out afresh).
int evaluate_explained();
// the traced term functions, for evaluate_explained alone
void eval_pawns_explained();
void eval_pieces_explained();
void eval_king_safety_explained();
int hung_value_explained(int c);

// A figure of a traced step: for a part, for a square, or for both (no code
// in the search's instantiation).
template <bool traced>
inline void explain_part(int part, int c, int mg_add, int eg_add) {
    if constexpr (traced) {
        explanation.part[part][c][0] += mg_add;
        explanation.part[part][c][1] += eg_add;
    }
}
template <bool traced>
inline void explain_square(int part, int c, int s, int mg_add, int eg_add) {
    if constexpr (traced) {
        if ((mg_add == 0 && eg_add == 0) || explanation.squares == explained_square_room) return;
        explanation.square[explanation.squares++] = {(uint8_t)part, (uint8_t)c, (uint8_t)s, mg_add, eg_add};
    }
}
template <bool traced>
inline void explain_piece(int part, int c, int s, int mg_add, int eg_add) {
    explain_part<traced>(part, c, mg_add, eg_add);
    explain_square<traced>(part, c, s, mg_add, eg_add);
}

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
