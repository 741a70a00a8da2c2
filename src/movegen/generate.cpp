#include <algorithm>

#include "walk.h"

// Moves are written in a fixed order (king, castling, pawns, knights,
// bishops, rooks, queens; each kind in piece-list order, each piece by its
// direction list): move ordering breaks ties by list position.

// every move onto an empty square or an enemy's
static constexpr move_targets<true, move_capture> all_targets{};

// A pawn of colour c in list order: capture toward the a-file, toward the
// h-file (or e.p. there), then the push and the double step.
template <int c>
static inline move_entry* add_pawn_moves_from(move_entry* out, unsigned from) {
    constexpr int e = c ^ 1, push = pawn_dirs[c][2], enemy_pawn = piece_of(PAWN, e);
    const int ep = enpassant;
    const uint8_t* cell = board + from;
    const int head = (int)(from << 8) | move_pawn;
    for (int d : {pawn_dirs[c][0], pawn_dirs[c][1]}) {
        const int v = cell[d], t = (int)from + d;
        if (of_colour(v, e)) {
            if (on_rank<c>(from, seventh_rank)) out = add_promotions(out, head | t | move_capture);
            else (out++)->move = head | t | move_capture;
        } else if (t == ep && v == empty && cell[d - push] == enemy_pawn) {
            // only where the pawn that passed really stands behind the square
            (out++)->move = head | t | move_capture | move_ep;
        }
    }
    if (cell[push] == empty) {
        const int t = (int)from + push;
        if (on_rank<c>(from, seventh_rank)) {
            out = add_promotions(out, head | t);
        } else {
            (out++)->move = head | t;
            if (on_rank<c>(from, second_rank) && cell[2 * push] == empty) (out++)->move = head | (t + push);
        }
    }
    return out;
}

// Pawns of colour c in list order; short of the seventh rank, without an
// e.p. square, their captures and steps.
template <int c>
static inline move_entry* add_pawn_moves(move_entry* out) {
    constexpr int push = pawn_dirs[c][2];
    auto full = [](move_entry* o, unsigned from) { return add_pawn_moves_from<c>(o, from); };
    return each_pawn<c>(out, full, [](move_entry* o, unsigned from, const uint8_t* cell) {
        o = add_pawn_takes<c>(o, from, cell);
        if (cell[push] == empty) {
            const int head = (int)(from << 8) | move_pawn;
            (o++)->move = head | ((int)from + push);
            if (on_rank<c>(from, second_rank) && cell[2 * push] == empty) (o++)->move = head | ((int)from + 2 * push);
        }
        return o;
    });
}

// Castling also needs the king and the rook on their squares: rights read
// from a FEN need not be backed by the pieces. The king may not stand on an
// attacked square or pass one; where it lands is the legality test's.
template <int first, size_t... i>
static inline bool all_empty(std::index_sequence<i...>) {
    return ((board[first + (int)i] == empty) && ...);
}
template <int c, int wing>
static inline move_entry* add_castling(move_entry* out) {
    constexpr castling_rule k = castling_rules[c][wing];
    constexpr int low = std::min(k.king_from, k.rook_from), high = std::max(k.king_from, k.rook_from);
    if ((castle & k.right) && all_empty<low + 1>(std::make_index_sequence<high - low - 1>{}) &&
        board[k.king_from] == piece_of(KING, c) && board[k.rook_from] == piece_of(ROOK, c) &&
        !attacked(c ^ 1, k.king_from) && !attacked(c ^ 1, k.rook_to))
        (out++)->move = move_castle | k.king_from << 8 | k.king_to;
    return out;
}

template <int c>
static inline move_entry* add_moves(move_entry* out) {
    constexpr int base = 0xb0 | (c << 3);

    const unsigned k = king_square(c);
    out = piece_steps<c, king_dirs>(out, board + k, (int)(k << 8), all_targets);

    out = add_castling<c, king_side>(out);
    out = add_castling<c, queen_side>(out);

    out = add_pawn_moves<c>(out);

    for (unsigned from = next_list[base | KNIGHT]; from <= 127; from = next_list[from])
        out = piece_steps<c, knight_dirs>(out, board + from, (int)(from << 8), all_targets);
    for (unsigned from = next_list[base | BISHOP]; from <= 127; from = next_list[from])
        out = piece_rays<c, bishop_dirs>(out, board + from, (int)(from << 8), all_targets);
    for (unsigned from = next_list[base | ROOK]; from <= 127; from = next_list[from])
        out = piece_rays<c, rook_dirs>(out, board + from, (int)(from << 8), all_targets);
    for (unsigned from = next_list[base | QUEEN]; from <= 127; from = next_list[from]) {
        out = piece_rays<c, queen_dirs>(out, board + from, (int)(from << 8), all_targets);
    }
    return out;
}

void generate_moves() {
    move_entry* const first = move_list.data() + ply_info[ply].moves_start;
    move_entry* const out = side == 0 ? add_moves<0>(first) : add_moves<1>(first);
    ply_info[ply + 1].moves_start = ply_info[ply].moves_start + (int)(out - first);
}
