#include "movegen.h"

// Moves are written in a fixed order (king, castling, pawns, knights,
// bishops, rooks, queens; each kind in piece-list order, each piece by its
// direction list): move ordering breaks ties by list position.

static inline move_entry* add_promotions(move_entry* out, int base) {
    (out++)->move = base | promo_queen;
    (out++)->move = base | promo_knight;
    (out++)->move = base | promo_rook;
    (out++)->move = base | promo_bishop;
    return out;
}

static inline int square_at(const uint8_t* cell) { return (int)(cell - board); }

// head: the from-square in place, as every move of the piece carries it
template <int s, int d>
static inline move_entry* add_ray_moves(move_entry* out, const uint8_t* from, int head) {
    const uint8_t* t = from + d;
    for (; *t == empty; t += d) (out++)->move = head | square_at(t);
    if (holds_enemy<s>(*t)) (out++)->move = head | square_at(t) | move_capture;
    return out;
}

template <int s, int d>
static inline move_entry* add_step_move(move_entry* out, const uint8_t* from, int head) {
    const int v = from[d];
    if (v == empty) (out++)->move = head | (square_at(from) + d);
    else if (holds_enemy<s>(v)) (out++)->move = head | (square_at(from) + d) | move_capture;
    return out;
}

// A piece's rays, or steps, in the order of a direction list (queen_dirs:
// the rook's, then the bishop's)
template <int s, const auto& dirs>
static inline move_entry* add_rays(move_entry* out, const uint8_t* from, int head) {
    return each_dir<dirs>(out,
                          [=](move_entry* o, auto d) { return add_ray_moves<s, decltype(d)::value>(o, from, head); });
}
template <int s, const auto& dirs>
static inline move_entry* add_steps(move_entry* out, const uint8_t* from, int head) {
    return each_dir<dirs>(out,
                          [=](move_entry* o, auto d) { return add_step_move<s, decltype(d)::value>(o, from, head); });
}

// A pawn of colour s in list order: capture toward the a-file, toward the
// h-file (or e.p. there), then the push and the double step.
template <int s>
static inline move_entry* add_pawn_moves_from(move_entry* out, unsigned from) {
    constexpr int xs = s ^ 1, push = pawn_dirs[s][2], enemy_pawn = piece_of(PAWN, xs);
    constexpr int second = s == 0 ? 1 : 6, seventh = s == 0 ? 6 : 1;  // relative ranks 1 and 6
    const int ep = enpassant;
    const uint8_t* cell = board + from;
    const int head = (int)(from << 8) | move_pawn, rank = (int)(from >> 4);
    for (int d : {pawn_dirs[s][0], pawn_dirs[s][1]}) {
        const int v = cell[d], t = (int)from + d;
        if (of_colour(v, xs)) {
            if (rank == seventh) out = add_promotions(out, head | t | move_capture);
            else (out++)->move = head | t | move_capture;
        } else if (t == ep && v == empty && cell[d - push] == enemy_pawn) {
            // only where the pawn that passed really stands behind the square
            (out++)->move = head | t | move_capture | move_ep;
        }
    }
    if (cell[push] == empty) {
        const int t = (int)from + push;
        if (rank == seventh) {
            out = add_promotions(out, head | t);
        } else {
            (out++)->move = head | t;
            if (rank == second && cell[2 * push] == empty) (out++)->move = head | (t + push);
        }
    }
    return out;
}

// Pawns of colour s in list order. Without an e.p. square, a pawn short of
// its seventh rank has no promotion, and most have nothing to take.
template <int s>
static inline move_entry* add_pawn_moves(move_entry* out) {
    constexpr int push = pawn_dirs[s][2];
    const unsigned first = next_list[0xb0 | piece_of(PAWN, s)];
    if (enpassant != no_ep_square) {
        for (unsigned from = first; from <= 127; from = next_list[from]) out = add_pawn_moves_from<s>(out, from);
        return out;
    }
    for (unsigned from = first; from <= 127; from = next_list[from]) {
        const uint8_t* cell = board + from;
        if (s == 0 ? from >= 0x60 : from < 0x20) {
            out = add_pawn_moves_from<s>(out, from);
            continue;
        }
        const int head = (int)(from << 8) | move_pawn;
        if (pawn_may_capture<s>(cell)) {
            if (holds_enemy<s>(cell[pawn_dirs[s][0]]))
                (out++)->move = head | ((int)from + pawn_dirs[s][0]) | move_capture;
            if (holds_enemy<s>(cell[pawn_dirs[s][1]]))
                (out++)->move = head | ((int)from + pawn_dirs[s][1]) | move_capture;
        }
        if (cell[push] == empty) {
            (out++)->move = head | ((int)from + push);
            if ((int)(from >> 4) == (s == 0 ? 1 : 6) && cell[2 * push] == empty)  // from relative rank 1
                (out++)->move = head | ((int)from + 2 * push);
        }
    }
    return out;
}
static_assert(relative_rank[0][0x10] == 1 && relative_rank[1][0x60] == 1);
static_assert(relative_rank[0][0x60] == 6 && relative_rank[1][0x10] == 6);

template <int s>
static inline move_entry* add_moves(move_entry* out) {
    constexpr int base = 0xb0 | (s << 3);

    const unsigned k = king_square(s);
    out = add_steps<s, king_dirs>(out, board + k, (int)(k << 8));

    // Castling also needs the king and the rook on their squares: rights read
    // from a FEN need not be backed by the pieces.
    if constexpr (s == 0) {
        if ((castle & castle_white_king) && board[5] == empty && board[6] == empty && board[4] == white_king &&
            board[7] == white_rook && !attacked(1, 4) && !attacked(1, 5))
            (out++)->move = move_castle | 0x0406;
        if ((castle & castle_white_queen) && board[1] == empty && board[2] == empty && board[3] == empty &&
            board[4] == white_king && board[0] == white_rook && !attacked(1, 4) && !attacked(1, 3))
            (out++)->move = move_castle | 0x0402;
    } else {
        if ((castle & castle_black_king) && board[117] == empty && board[118] == empty && board[116] == black_king &&
            board[119] == black_rook && !attacked(0, 116) && !attacked(0, 117))
            (out++)->move = move_castle | 0x7476;
        if ((castle & castle_black_queen) && board[113] == empty && board[114] == empty && board[115] == empty &&
            board[116] == black_king && board[112] == black_rook && !attacked(0, 116) && !attacked(0, 115))
            (out++)->move = move_castle | 0x7472;
    }

    out = add_pawn_moves<s>(out);

    for (unsigned from = next_list[base | KNIGHT]; from <= 127; from = next_list[from])
        out = add_steps<s, knight_dirs>(out, board + from, (int)(from << 8));
    for (unsigned from = next_list[base | BISHOP]; from <= 127; from = next_list[from])
        out = add_rays<s, bishop_dirs>(out, board + from, (int)(from << 8));
    for (unsigned from = next_list[base | ROOK]; from <= 127; from = next_list[from])
        out = add_rays<s, rook_dirs>(out, board + from, (int)(from << 8));
    for (unsigned from = next_list[base | QUEEN]; from <= 127; from = next_list[from]) {
        out = add_rays<s, queen_dirs>(out, board + from, (int)(from << 8));
    }
    return out;
}

void generate_moves() {
    move_entry* const first = move_list.data() + ply_info[ply].moves_start;
    move_entry* const out = side == 0 ? add_moves<0>(first) : add_moves<1>(first);
    ply_info[ply + 1].moves_start = ply_info[ply].moves_start + (int)(out - first);
}
