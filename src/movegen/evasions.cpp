#include <cstring>

#include "eval/eval.h"
#include "walk.h"

uint8_t evasion_targets[128];
// The last checker find_checkers met, and for a slider the step from the
// king toward it (0 for a knight or pawn): with one checker, the marked
// squares are those from it back to the king's neighbour.
static int checker_square, checker_step;

// Knights, then sliders along rook_dirs and bishop_dirs, then pawns; the
// colour a constant, so that every loop has a fixed count and unrolls.
template <int c>
static int find_checkers_of() {
    constexpr int e = c ^ 1;
    const int k = king_square(c);
    int count = 0;
    memset(evasion_targets, 0, sizeof evasion_targets);

    for (int i = 0; knight_dirs[i]; i++) {
        int t = k + knight_dirs[i];
        if (board[t] == piece_of(KNIGHT, e)) {
            evasion_targets[t]++;
            count++;
            checker_square = t;
            checker_step = 0;
        }
    }
    auto slide = [&](int d, int slider) {
        int at = k + d;
        while (board[at] == empty) at += d;
        if (board[at] == slider || board[at] == piece_of(QUEEN, e)) {
            for (int t = k + d; t != at; t += d) evasion_targets[t & 127]++;
            evasion_targets[at]++;
            count++;
            checker_square = at;
            checker_step = d;
        }
    };
    for (int i = 0; rook_dirs[i]; i++) slide(rook_dirs[i], piece_of(ROOK, e));
    for (int i = 0; bishop_dirs[i]; i++) slide(bishop_dirs[i], piece_of(BISHOP, e));
    for (int d : {pawn_dirs[c][0], pawn_dirs[c][1]})
        if (board[k + d] == piece_of(PAWN, e)) {
            evasion_targets[k + d]++;
            count++;
            checker_square = k + d;
            checker_step = 0;
        }
    return count;
}

int find_checkers() { return side == 0 ? find_checkers_of<0>() : find_checkers_of<1>(); }

// A pawn move, or its four promotions onto the last rank.
static inline move_entry* add_pawn_move(move_entry* out, int m, bool promotes) {
    if (promotes) return add_promotions(out, m);
    (out++)->move = m;
    return out;
}

// moves onto the marked squares alone, and the king's onto squares the
// enemy's table shows unattacked
struct marked {
    bool operator()(int to) const { return evasion_targets[to] != 0; }
};
struct unattacked {
    const uint8_t* enemy_attacks;
    bool operator()(int to) const { return enemy_attacks[to] == 0; }
};
static constexpr move_targets<true, move_capture, marked> marked_targets{};

// One pawn of colour c: its captures toward the a-file and the h-file (or
// e.p. there), its push and double step, each onto a marked square.
template <int c>
static inline move_entry* add_pawn_evasions_from(move_entry* out, int from) {
    constexpr int e = c ^ 1, push = pawn_dirs[c][2], enemy_pawn = piece_of(PAWN, e);
    const int rr = relative_rank[c][from];
    for (int i = 0; i < 2; i++) {
        int t = from + pawn_dirs[c][i], v = board[t];
        if ((v >> 3) == e) {
            if (evasion_targets[t]) {
                out = add_pawn_move(out, (from << 8) | t | move_capture | move_pawn, rr == seventh_rank);
            }
        } else if (v == empty && t == enpassant && !evasion_targets[t] && board[t - push] == enemy_pawn) {
            // the square behind a checking pawn is never marked
            (out++)->move = (from << 8) | t | move_capture | move_ep | move_pawn;
        }
    }
    int s1 = from + push;
    if (board[s1] == empty) {
        if (evasion_targets[s1]) {
            out = add_pawn_move(out, (from << 8) | s1 | move_pawn, rr == seventh_rank);
        }
        int s2 = s1 + push;
        if (rr == second_rank && board[s2] == empty && evasion_targets[s2])
            (out++)->move = (from << 8) | s2 | move_pawn;
    }
    return out;
}

// The pawns in list order. Without an e.p. square, a pawn short of its
// seventh rank can only land on the three squares ahead of it or, from its
// second rank, two ahead: most have none of them marked.
template <int c>
static inline move_entry* add_pawn_evasions(move_entry* out) {
    constexpr int push = pawn_dirs[c][2], base = 0xb0 | (c << 3);
    static_assert(pawn_dirs[c][0] + 1 == push && push + 1 == pawn_dirs[c][1]);
    const bool ep = enpassant != no_ep_square;
    for (int from = next_list[base | PAWN]; from <= 127; from = next_list[from]) {
        const uint8_t* ahead = evasion_targets + from + pawn_dirs[c][0];
        const bool short_of_seventh = !on_or_past_rank<c>(from, seventh_rank);  // the three cells ahead on the table
        const bool short_of_third = !on_or_past_rank<c>(from, third_rank);      // two ahead may be a double step
        if (!ep && short_of_seventh && !(ahead[0] | ahead[1] | ahead[2]) && !(short_of_third && ahead[1 + push]))
            continue;
        out = add_pawn_evasions_from<c>(out, from);
    }
    return out;
}

template <int c>
static inline move_entry* add_evasions(move_entry* out) {
    constexpr int base = 0xb0 | (c << 3);
    const int count = find_checkers_of<c>();
    const uint8_t* enemy_attacks = attack_ptr[c ^ 1];
    const int k = king_square(c);

    out = piece_steps<c, king_dirs>(out, board + k, k << 8,
                                    move_targets<true, move_capture, unattacked>{{enemy_attacks}});

    if (count == 1) {  // without a checker nothing is marked: only e.p. captures are left
        // a piece walks only when some marked square lies on one of its lines
        auto lines_up = [&](unsigned from, int bit) {
            int t = checker_square;
            do {
                if (delta_table[t - (int)from].attack_mask & bit) return true;
                t -= checker_step;
            } while (checker_step && t != k);
            return false;
        };
        for (unsigned from = next_list[base | KNIGHT]; from <= 127; from = next_list[from])
            if (lines_up(from, piece_attack_bit[KNIGHT]))
                out = piece_steps<c, knight_dirs>(out, board + from, (int)(from << 8), marked_targets);
        for (unsigned from = next_list[base | BISHOP]; from <= 127; from = next_list[from])
            if (lines_up(from, piece_attack_bit[BISHOP]))
                out = piece_rays<c, bishop_dirs>(out, board + from, (int)(from << 8), marked_targets);
        for (unsigned from = next_list[base | ROOK]; from <= 127; from = next_list[from])
            if (lines_up(from, piece_attack_bit[ROOK]))
                out = piece_rays<c, rook_dirs>(out, board + from, (int)(from << 8), marked_targets);
        for (unsigned from = next_list[base | QUEEN]; from <= 127; from = next_list[from]) {
            if (!lines_up(from, piece_attack_bit[QUEEN])) continue;
            out = piece_rays<c, queen_dirs>(out, board + from, (int)(from << 8), marked_targets);
        }
    }
    if (count < 2) {
        out = add_pawn_evasions<c>(out);
    }
    return out;
}

void generate_evasions() {
    move_entry* const first = move_list.data() + ply_info[ply].moves_start;
    move_entry* const out = side == 0 ? add_evasions<0>(first) : add_evasions<1>(first);
    ply_info[ply + 1].moves_start = ply_info[ply].moves_start + (int)(out - first);
}
