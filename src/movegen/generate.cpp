#include "movegen.h"

// Moves are written in a fixed order (king, castling, pawns, knights,
// bishops, rooks, queens; each kind in piece-list order, each piece by its
// direction list): move ordering breaks ties by list position.

static inline void add_promotions(move_entry* ml, int& n, int base) {
    ml[n++].move = base | promo_queen;
    ml[n++].move = base | promo_knight;
    ml[n++].move = base | promo_rook;
    ml[n++].move = base | promo_bishop;
}

template <int d>
static inline void add_ray_moves(move_entry* ml, int& n, int from, int xs) {
    int t = from + d;
    for (; board[t] == empty; t += d) ml[n++].move = (from << 8) | t;
    if ((board[t] >> 3) == xs) ml[n++].move = (from << 8) | t | move_capture;
}

// rays in the order of bishop_dirs and rook_dirs (queen_dirs: rook's, then bishop's)
static inline void add_bishop_moves(move_entry* ml, int& n, int from, int xs) {
    add_ray_moves<15>(ml, n, from, xs);
    add_ray_moves<17>(ml, n, from, xs);
    add_ray_moves<-15>(ml, n, from, xs);
    add_ray_moves<-17>(ml, n, from, xs);
}
static inline void add_rook_moves(move_entry* ml, int& n, int from, int xs) {
    add_ray_moves<-1>(ml, n, from, xs);
    add_ray_moves<1>(ml, n, from, xs);
    add_ray_moves<16>(ml, n, from, xs);
    add_ray_moves<-16>(ml, n, from, xs);
}
static_assert(bishop_dirs[0] == 15 && bishop_dirs[1] == 17 && bishop_dirs[2] == -15 && bishop_dirs[3] == -17);
static_assert(rook_dirs[0] == -1 && rook_dirs[1] == 1 && rook_dirs[2] == 16 && rook_dirs[3] == -16);
static_assert(queen_dirs[0] == -1 && queen_dirs[3] == -16 && queen_dirs[4] == 15 && queen_dirs[7] == -17);

void generate_moves() {
    move_entry* ml = move_list.data();
    int n = ply_info[ply].moves_start;
    const int s = side, xs = xside, base = 0xb0 | (s << 3);

    int k = king_square(s);
    for (int i = 0; i < 8; i++) {
        int t = k + king_dirs[i], v = board[t];
        if (v == empty) ml[n++].move = (k << 8) | t;
        else if ((v >> 3) == xs) ml[n++].move = (k << 8) | t | move_capture;
    }

    // Castling also needs the king and the rook on their squares: rights read
    // from a FEN need not be backed by the pieces.
    if (s == 0) {
        if ((castle & castle_white_king) && board[5] == empty && board[6] == empty && board[4] == white_king &&
            board[7] == white_rook && !attacked(1, 4) && !attacked(1, 5))
            ml[n++].move = move_castle | 0x0406;
        if ((castle & castle_white_queen) && board[1] == empty && board[2] == empty && board[3] == empty &&
            board[4] == white_king && board[0] == white_rook && !attacked(1, 4) && !attacked(1, 3))
            ml[n++].move = move_castle | 0x0402;
    } else {
        if ((castle & castle_black_king) && board[117] == empty && board[118] == empty && board[116] == black_king &&
            board[119] == black_rook && !attacked(0, 116) && !attacked(0, 117))
            ml[n++].move = move_castle | 0x7476;
        if ((castle & castle_black_queen) && board[113] == empty && board[114] == empty && board[115] == empty &&
            board[116] == black_king && board[112] == black_rook && !attacked(0, 116) && !attacked(0, 115))
            ml[n++].move = move_castle | 0x7472;
    }

    const int* pd = pawn_dirs[s];
    const int push = pd[2], enemy_pawn = piece_of(PAWN, xs);
    for (int from = next_list[base | PAWN]; from <= 127; from = next_list[from]) {
        for (int c = 0; c < 2; c++) {
            int t = from + pd[c], v = board[t];
            if ((v >> 3) == xs) {
                int m = (from << 8) | t | move_capture | move_pawn;
                if (relative_rank[s][t] == 7) add_promotions(ml, n, m);
                else ml[n++].move = m;
            } else if (t == enpassant && v == empty && board[t - push] == enemy_pawn) {
                // only where the pawn that passed really stands behind the square
                ml[n++].move = (from << 8) | t | move_capture | move_ep | move_pawn;
            }
        }
        int t = from + push;
        if (board[t] == empty) {
            int rr = relative_rank[s][from];
            if (rr == 6) {
                add_promotions(ml, n, (from << 8) | t | move_pawn);
            } else {
                ml[n++].move = (from << 8) | t | move_pawn;
                if (rr == 1 && board[t + push] == empty) ml[n++].move = (from << 8) | (t + push) | move_pawn;
            }
        }
    }

    for (int from = next_list[base | KNIGHT]; from <= 127; from = next_list[from])
        for (int i = 0; i < 8; i++) {
            int t = from + knight_dirs[i], v = board[t];
            if (v == empty) ml[n++].move = (from << 8) | t;
            else if ((v >> 3) == xs) ml[n++].move = (from << 8) | t | move_capture;
        }
    for (int from = next_list[base | BISHOP]; from <= 127; from = next_list[from])
        add_bishop_moves(ml, n, from, xs);
    for (int from = next_list[base | ROOK]; from <= 127; from = next_list[from])
        add_rook_moves(ml, n, from, xs);
    for (int from = next_list[base | QUEEN]; from <= 127; from = next_list[from]) {
        add_rook_moves(ml, n, from, xs);
        add_bishop_moves(ml, n, from, xs);
    }

    ply_info[ply + 1].moves_start = n;
}
