#include <cstring>

#include "eval.h"
#include "position/words.h"

uint8_t attack_store[max_plies][2][attack_margin + 128 + attack_margin];
uint8_t* attack_ptr[2];
int32_t mg[2], eg[2];
int32_t king_danger[2];
int8_t file_pawns[2][10];
int8_t back_pawn_rank[2][10];
uint8_t open_files_near[2][8];

void eval_state_clear() {
    memset(attack_store, 0, sizeof attack_store);
    attack_point_at(0);
    pawn_cache_clear();
}

// Nothing else is reset: eval_pawns, which comes first, writes the attack
// tables, the file data, the accumulators and the pawn counters whole from its
// cache entry, and eval_pieces writes the other counters whole.
void eval_reset() { attack_point_at(ply); }

int evaluate() {
    eval_reset();
    eval_pawns();
    eval_pieces();

    const ply_record& r = ply_info[ply];
    int m = r.material, score;
    if (m > endgame_material) {
        eval_king_safety();
        eval_development();
        score = ((m - endgame_material) * (mg[0] - mg[1]) + (full_material - m) * (eg[0] - eg[1])) /
                (full_material - endgame_material);
    } else score = eg[0] - eg[1];

    // bare kings, or one minor piece at most on each side, cannot be won
    if (r.pawns[0] + r.pawns[1] == 0 && r.pieces[0] <= 1 && r.pieces[1] <= 1 && r.rooks[0] + r.queens[0] == 0 &&
        r.rooks[1] + r.queens[1] == 0)
        score = 0;
    return side == 1 ? -score : score;
}

// Five for each of four cells from p a pawn attacks: their pawn bits of one
// word, summed by one multiply. The development term against its rules
// written out square by square: tests/eval_rules_test.cpp.
static_assert(atk_pawn == 0x08, "five_per_bit counts bit 3");
static inline int five_per_pawn_attacked_of_four(const uint8_t* p) {
    return five_per_bit(cells_at<uint32_t>(p) & atk_pawn * 0x01010101u);
}

// How many of b, c, f and g of a first rank (the cells from `rank`) hold the
// knight or bishop that starts there: the bytes equal to the start row's in
// one word, found as the zero bytes of the difference (the squares tested
// one by one in tests/eval_rules_test.cpp).
static inline int minors_at_home(const uint8_t* rank, int c) {
    const uint64_t knight = (uint64_t)piece_of(KNIGHT, c), bishop = (uint64_t)piece_of(BISHOP, c);
    const uint64_t home = knight << 8 | bishop << 16 | bishop << 40 | knight << 48;
    constexpr uint64_t b_c_f_g = 0x0001010000010100ull;
    return byte_sum(zero_bytes(cells_at<uint64_t>(rank) ^ home) & b_c_f_g);
}

// Development, centre pawns and rooks shut in by their king (middle game
// only: evaluate() calls it above the endgame material alone).
void eval_development() {
    mg[0] -= development_penalty[minors_at_home(board + a1, 0) + ((castle & castle_white) != 0)];
    mg[1] -= development_penalty[minors_at_home(board + a8, 1) + ((castle & castle_black) != 0)];

    // 5 for each of c5..f5 (black: c4..f4) a pawn attacks
    mg[0] += five_per_pawn_attacked_of_four(attack_ptr[0] + c5);
    mg[1] += five_per_pawn_attacked_of_four(attack_ptr[1] + c4);

    int wk = king_square(0), bk = king_square(1);
    if ((wk == f1 || wk == g1) && (board[h1] == white_rook || board[g1] == white_rook)) mg[0] -= 60;
    if ((wk == c1 || wk == d1) && (board[a1] == white_rook || board[b1] == white_rook)) mg[0] -= 60;
    if ((bk == f8 || bk == g8) && (board[h8] == black_rook || board[g8] == black_rook)) mg[1] -= 60;
    if ((bk == c8 || bk == d8) && (board[a8] == black_rook || board[b8] == black_rook)) mg[1] -= 60;
}
