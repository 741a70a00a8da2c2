#include "movegen.h"

// Captures and queen promotions for quiescence: king first, pawns last.

template <int d>
static inline void add_ray_capture(move_entry* ml, int& n, int from, int xs) {
    int t = from + d;
    while (board[t] == empty) t += d;
    if ((board[t] >> 3) == xs) ml[n++].move = (from << 8) | t | move_capture;
}

// rays in the order of bishop_dirs and rook_dirs
static inline void add_bishop_captures(move_entry* ml, int& n, int from, int xs) {
    add_ray_capture<15>(ml, n, from, xs);
    add_ray_capture<17>(ml, n, from, xs);
    add_ray_capture<-15>(ml, n, from, xs);
    add_ray_capture<-17>(ml, n, from, xs);
}
static inline void add_rook_captures(move_entry* ml, int& n, int from, int xs) {
    add_ray_capture<-1>(ml, n, from, xs);
    add_ray_capture<1>(ml, n, from, xs);
    add_ray_capture<16>(ml, n, from, xs);
    add_ray_capture<-16>(ml, n, from, xs);
}
static_assert(bishop_dirs[0] == 15 && bishop_dirs[1] == 17 && bishop_dirs[2] == -15 && bishop_dirs[3] == -17);
static_assert(rook_dirs[0] == -1 && rook_dirs[1] == 1 && rook_dirs[2] == 16 && rook_dirs[3] == -16);
static_assert(queen_dirs[0] == -1 && queen_dirs[3] == -16 && queen_dirs[4] == 15 && queen_dirs[7] == -17);

static inline void add_step_captures(move_entry* ml, int& n, int from, const int* dirs, int xs) {
    for (int i = 0; i < 8; i++) {
        int t = from + dirs[i];
        if ((board[t] >> 3) == xs) ml[n++].move = (from << 8) | t | move_capture;
    }
}

void generate_captures() {
    move_entry* ml = move_list.data();
    int n = ply_info[ply].moves_start;
    const int s = side, xs = xside, base = 0xb0 | (s << 3);

    add_step_captures(ml, n, king_square(s), king_dirs, xs);
    for (int from = next_list[base | KNIGHT]; from <= 127; from = next_list[from])
        add_step_captures(ml, n, from, knight_dirs, xs);
    for (int from = next_list[base | BISHOP]; from <= 127; from = next_list[from])
        add_bishop_captures(ml, n, from, xs);
    for (int from = next_list[base | ROOK]; from <= 127; from = next_list[from])
        add_rook_captures(ml, n, from, xs);
    for (int from = next_list[base | QUEEN]; from <= 127; from = next_list[from]) {
        add_rook_captures(ml, n, from, xs);
        add_bishop_captures(ml, n, from, xs);
    }

    const int* pd = pawn_dirs[s];
    const int push = pd[2], enemy_pawn = piece_of(PAWN, xs);
    for (int from = next_list[base | PAWN]; from <= 127; from = next_list[from]) {
        bool last = relative_rank[s][from] == 6;
        for (int c = 0; c < 2; c++) {
            int t = from + pd[c], v = board[t];
            if ((v >> 3) == xs) {
                ml[n++].move = (from << 8) | t | move_capture | move_pawn | (last ? promo_queen : 0);
            } else if (t == enpassant && v == empty && board[t - push] == enemy_pawn) {
                ml[n++].move = (from << 8) | t | move_capture | move_ep | move_pawn;
            }
        }
        if (last && board[from + push] == empty) ml[n++].move = (from << 8) | (from + push) | move_pawn | promo_queen;
    }

    ply_info[ply + 1].moves_start = n;
}
