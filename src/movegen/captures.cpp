#include "movegen.h"

// Captures and queen promotions for quiescence: king first, pawns last.
// The walks go by pointer over the board and write by pointer into the
// list; a move's from-square and flags are composed once per piece.

static inline int square_at(const uint8_t* cell) { return (int)(cell - board); }

template <int d>
static inline move_entry* add_ray_capture(move_entry* out, const uint8_t* from, int head, int xs) {
    const uint8_t* t = from + d;
    while (*t == empty) t += d;
    if (of_colour(*t, xs)) (out++)->move = head | square_at(t);
    return out;
}

// rays in the order of bishop_dirs and rook_dirs
static inline move_entry* add_bishop_captures(move_entry* out, const uint8_t* from, int head, int xs) {
    out = add_ray_capture<15>(out, from, head, xs);
    out = add_ray_capture<17>(out, from, head, xs);
    out = add_ray_capture<-15>(out, from, head, xs);
    return add_ray_capture<-17>(out, from, head, xs);
}
static inline move_entry* add_rook_captures(move_entry* out, const uint8_t* from, int head, int xs) {
    out = add_ray_capture<-1>(out, from, head, xs);
    out = add_ray_capture<1>(out, from, head, xs);
    out = add_ray_capture<16>(out, from, head, xs);
    return add_ray_capture<-16>(out, from, head, xs);
}
static_assert(bishop_dirs[0] == 15 && bishop_dirs[1] == 17 && bishop_dirs[2] == -15 && bishop_dirs[3] == -17);
static_assert(rook_dirs[0] == -1 && rook_dirs[1] == 1 && rook_dirs[2] == 16 && rook_dirs[3] == -16);
static_assert(queen_dirs[0] == -1 && queen_dirs[3] == -16 && queen_dirs[4] == 15 && queen_dirs[7] == -17);

template <int d>
static inline move_entry* add_step_capture(move_entry* out, const uint8_t* from, int head, int xs) {
    if (of_colour(from[d], xs)) (out++)->move = head | (square_at(from) + d);
    return out;
}

// steps in the order of king_dirs and knight_dirs
static inline move_entry* add_king_captures(move_entry* out, const uint8_t* from, int head, int xs) {
    out = add_step_capture<-1>(out, from, head, xs);
    out = add_step_capture<1>(out, from, head, xs);
    out = add_step_capture<16>(out, from, head, xs);
    out = add_step_capture<-16>(out, from, head, xs);
    out = add_step_capture<15>(out, from, head, xs);
    out = add_step_capture<17>(out, from, head, xs);
    out = add_step_capture<-15>(out, from, head, xs);
    return add_step_capture<-17>(out, from, head, xs);
}
static inline move_entry* add_knight_captures(move_entry* out, const uint8_t* from, int head, int xs) {
    out = add_step_capture<14>(out, from, head, xs);
    out = add_step_capture<31>(out, from, head, xs);
    out = add_step_capture<33>(out, from, head, xs);
    out = add_step_capture<18>(out, from, head, xs);
    out = add_step_capture<-14>(out, from, head, xs);
    out = add_step_capture<-31>(out, from, head, xs);
    out = add_step_capture<-33>(out, from, head, xs);
    return add_step_capture<-18>(out, from, head, xs);
}
static_assert(king_dirs[0] == -1 && king_dirs[1] == 1 && king_dirs[2] == 16 && king_dirs[3] == -16 &&
              king_dirs[4] == 15 && king_dirs[5] == 17 && king_dirs[6] == -15 && king_dirs[7] == -17);
static_assert(knight_dirs[0] == 14 && knight_dirs[1] == 31 && knight_dirs[2] == 33 && knight_dirs[3] == 18 &&
              knight_dirs[4] == -14 && knight_dirs[5] == -31 && knight_dirs[6] == -33 && knight_dirs[7] == -18);

// Pawns of colour s, each in list order: capture toward the a-file, toward
// the h-file (or e.p. there), then the queen promotion push.
template <int s>
static inline move_entry* add_pawn_captures(move_entry* out) {
    constexpr int xs = s ^ 1, push = pawn_dirs[s][2], enemy_pawn = piece_of(PAWN, xs);
    constexpr int seventh = s == 0 ? 6 : 1;  // relative rank 6
    const int ep = enpassant;
    for (unsigned from = next_list[0xb0 | piece_of(PAWN, s)]; from <= 127; from = next_list[from]) {
        const uint8_t* cell = board + from;
        const bool last = (from >> 4) == seventh;
        const int head = (int)(from << 8) | move_pawn | (last ? promo_queen : 0);
        for (int d : {pawn_dirs[s][0], pawn_dirs[s][1]}) {
            const int v = cell[d], t = (int)from + d;
            if (of_colour(v, xs)) {
                (out++)->move = head | t | move_capture;
            } else if (t == ep && v == empty && cell[d - push] == enemy_pawn) {
                (out++)->move = (int)(from << 8) | t | move_capture | move_ep | move_pawn;
            }
        }
        if (last && cell[push] == empty) (out++)->move = head | ((int)from + push);
    }
    return out;
}
static_assert(relative_rank[0][0x60] == 6 && relative_rank[1][0x10] == 6);

void generate_captures() {
    move_entry* const first = move_list.data() + ply_info[ply].moves_start;
    move_entry* out = first;
    const int s = side, xs = xside, base = 0xb0 | (s << 3);

    const unsigned k = king_square(s);
    out = add_king_captures(out, board + k, (int)(k << 8) | move_capture, xs);
    for (unsigned from = next_list[base | KNIGHT]; from <= 127; from = next_list[from])
        out = add_knight_captures(out, board + from, (int)(from << 8) | move_capture, xs);
    for (unsigned from = next_list[base | BISHOP]; from <= 127; from = next_list[from])
        out = add_bishop_captures(out, board + from, (int)(from << 8) | move_capture, xs);
    for (unsigned from = next_list[base | ROOK]; from <= 127; from = next_list[from])
        out = add_rook_captures(out, board + from, (int)(from << 8) | move_capture, xs);
    for (unsigned from = next_list[base | QUEEN]; from <= 127; from = next_list[from]) {
        out = add_rook_captures(out, board + from, (int)(from << 8) | move_capture, xs);
        out = add_bishop_captures(out, board + from, (int)(from << 8) | move_capture, xs);
    }

    out = s == 0 ? add_pawn_captures<0>(out) : add_pawn_captures<1>(out);

    ply_info[ply + 1].moves_start = ply_info[ply].moves_start + (int)(out - first);
}
