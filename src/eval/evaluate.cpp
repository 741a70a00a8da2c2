#include <cstring>

#include "eval.h"
#include "position/words.h"

uint8_t attack_store[max_plies][2][attack_margin + 128 + attack_margin];
uint8_t* attack_ptr[2];
int32_t mg[2], eg[2];
int32_t king_danger[2];
eval_explanation explanation;
int8_t file_pawns[2][10];
int8_t back_pawn_rank[2][10];
uint8_t open_files_near[2][8];
uint64_t score_memo[score_memo_size];
uint64_t score_memo_salt;

// Static storage starts cleared: the first clear (at start-up, before any
// search) touches no page.
void score_memo_clear() {
    static bool started = false;
    if (started) memset(score_memo, 0, sizeof score_memo);
    started = true;
    score_memo_salt = 0;
}

void reset_eval_layer() {
    memset(attack_store, 0, sizeof attack_store);
    attack_point_at(0);
    pawn_cache_clear();
    score_memo_clear();
}

// Nothing else is reset: eval_pawns, which comes first, writes the attack
// tables, the file data, the accumulators and the pawn counters whole from its
// cache entry, and eval_pieces writes the other counters whole.
void eval_reset() { attack_point_at(ply); }

// What a traced step changed in the accumulators since the step before.
template <bool traced>
static inline void explain_step(int step) {
    if constexpr (traced)
        for (int c = 0; c < 2; c++) {
            explanation.step[step][c][0] = mg[c] - explanation.mg[c];
            explanation.step[step][c][1] = eg[c] - explanation.eg[c];
            explanation.mg[c] = mg[c];
            explanation.eg[c] = eg[c];
        }
}

template <bool traced>
static void development_of();

template <bool traced>
static inline int evaluate_as() {
    eval_reset();
    if constexpr (traced) eval_pawns_explained();
    else eval_pawns();
    explain_step<traced>(step_pawns);
    if constexpr (traced) eval_pieces_explained();
    else eval_pieces();
    explain_step<traced>(step_pieces);

    const ply_record& r = ply_info[ply];
    int m = r.material, score;
    if (m > endgame_material) {
        if constexpr (traced) eval_king_safety_explained();
        else eval_king_safety();
        explain_step<traced>(step_king_safety);
        if constexpr (traced) development_of<true>();
        else eval_development();
        explain_step<traced>(step_development);
        score = ((m - endgame_material) * (mg[0] - mg[1]) + (full_material - m) * (eg[0] - eg[1])) /
                (full_material - endgame_material);
    } else score = eg[0] - eg[1];

    // bare kings, or one minor piece at most on each side, cannot be won
    const bool drawn = r.pawns[0] + r.pawns[1] == 0 && r.pieces[0] <= 1 && r.pieces[1] <= 1 &&
                       r.rooks[0] + r.queens[0] == 0 && r.rooks[1] + r.queens[1] == 0;
    if constexpr (traced) {
        explanation.material = m;
        explanation.blended = score;
        explanation.drawn = drawn;
    }
    if (drawn) score = 0;
    const int eval = side == 1 ? -score : score;
    ply_info[ply].eval = eval;
    return eval;
}

// Out of line, as the search has always called it: a wrapper of its template,
// it was inlined into the search, which then spent more instructions per node.
[[gnu::noinline]] int evaluate() { return evaluate_as<false>(); }

// Nothing of the evaluation reads what a null move changes but the side to
// move: not the e.p. square, not the move counts, and the material figure is
// carried over. The tables are copied whole rows (the holes come along; no
// reader takes them unmasked), the accumulators and file data are still the
// ones that evaluation left. Against evaluate(): tests/eval_test.cpp.
int evaluate_after_null() {
    const int before = ply - 1;
    for (int c = 0; c < 2; c++)
        memcpy(&attack_store[ply][c][attack_margin], &attack_store[before][c][attack_margin], 128);
    attack_point_at(ply);
    ply_record& r = ply_info[ply];
    const ply_record& p = ply_info[before];
    for (int c = 0; c < 2; c++) {
        r.pawns[c] = p.pawns[c];
        r.knights[c] = p.knights[c];
        r.bishops[c] = p.bishops[c];
        r.rooks[c] = p.rooks[c];
        r.queens[c] = p.queens[c];
        r.pieces[c] = p.pieces[c];
    }
    return r.eval = -p.eval;
}

int evaluate_explained() {
    explanation = {};
    explanation.score = evaluate_as<true>();
    for (int c = 0; c < 2; c++) explanation.hung[c] = hung_value_explained(c);
    return explanation.score;
}

// A rook shut in by its king: 60.
template <bool traced>
static inline void shut_in(int c) {
    mg[c] -= 60;
    explain_part<traced>(part_shut_in, c, -60, 0);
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

// The centre squares a colour's pawns attack, each worth 5, when traced.
template <bool traced>
static inline void explain_centre(int c, int from) {
    if constexpr (traced)
        for (int s = from; s < from + 4; s++)
            if (attack_ptr[c][s] & atk_pawn) explain_square<true>(part_centre_pawns, c, s, 5, 0);
}

// Development, centre pawns and rooks shut in by their king (middle game
// only: evaluate() calls it above the endgame material alone).
template <bool traced>
static void development_of() {
    const int white_home = development_penalty[minors_at_home(board + a1, 0) + ((castle & castle_white) != 0)];
    mg[0] -= white_home;
    explain_part<traced>(part_undeveloped, 0, -white_home, 0);
    const int black_home = development_penalty[minors_at_home(board + a8, 1) + ((castle & castle_black) != 0)];
    mg[1] -= black_home;
    explain_part<traced>(part_undeveloped, 1, -black_home, 0);

    // 5 for each of c5..f5 (black: c4..f4) a pawn attacks
    const int white_centre = five_per_pawn_attacked_of_four(attack_ptr[0] + c5);
    mg[0] += white_centre;
    explain_part<traced>(part_centre_pawns, 0, white_centre, 0);
    explain_centre<traced>(0, c5);
    const int black_centre = five_per_pawn_attacked_of_four(attack_ptr[1] + c4);
    mg[1] += black_centre;
    explain_part<traced>(part_centre_pawns, 1, black_centre, 0);
    explain_centre<traced>(1, c4);

    int wk = king_square(0), bk = king_square(1);
    if ((wk == f1 || wk == g1) && (board[h1] == white_rook || board[g1] == white_rook)) shut_in<traced>(0);
    if ((wk == c1 || wk == d1) && (board[a1] == white_rook || board[b1] == white_rook)) shut_in<traced>(0);
    if ((bk == f8 || bk == g8) && (board[h8] == black_rook || board[g8] == black_rook)) shut_in<traced>(1);
    if ((bk == c8 || bk == d8) && (board[a8] == black_rook || board[b8] == black_rook)) shut_in<traced>(1);
}

void eval_development() { development_of<false>(); }
