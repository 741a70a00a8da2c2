#include <cstring>

#include "eval/eval.h"
#include "movegen.h"

uint8_t evasion_targets[128];

int find_checkers() {
    const int k = king_square(side), xs = xside;
    int count = 0;
    memset(evasion_targets, 0, sizeof evasion_targets);

    for (int i = 0; i < 8; i++) {
        int t = k + knight_dirs[i];
        if (board[t] == piece_of(KNIGHT, xs)) {
            evasion_targets[t]++;
            count++;
        }
    }
    for (int pass = 0; pass < 2; pass++) {
        const int* dirs = pass == 0 ? rook_dirs : bishop_dirs;
        int slider = piece_of(pass == 0 ? ROOK : BISHOP, xs), q = piece_of(QUEEN, xs);
        for (int i = 0; dirs[i]; i++) {
            int d = dirs[i], e = k + d;
            while (board[e] == empty) e += d;
            if (board[e] == slider || board[e] == q) {
                for (int t = k + d; t != e; t += d) evasion_targets[t & 127]++;
                evasion_targets[e]++;
                count++;
            }
        }
    }
    if (side == 0) {
        for (int d : {15, 17})
            if (board[k + d] == black_pawn) {
                evasion_targets[k + d]++;
                count++;
            }
    } else {
        for (int d : {-15, -17})
            if (board[k + d] == white_pawn) {
                evasion_targets[k + d]++;
                count++;
            }
    }
    return count;
}

// A pawn move, or its four promotions (queen, knight, rook, bishop) onto the last rank.
static inline void add_pawn_move(move_entry* ml, int& n, int m, bool promotes) {
    if (!promotes) {
        ml[n++].move = m;
        return;
    }
    ml[n++].move = m | promo_queen;
    ml[n++].move = m | promo_knight;
    ml[n++].move = m | promo_rook;
    ml[n++].move = m | promo_bishop;
}

void generate_evasions() {
    move_entry* ml = move_list.data();
    int n = ply_info[ply].moves_start;
    const int s = side, xs = xside, base = 0xb0 | (s << 3);
    const int count = find_checkers();
    const uint8_t* enemy_attacks = attack_ptr[xs];
    const int k = king_square(s);

    for (int i = 0; i < 8; i++) {
        int t = k + king_dirs[i], v = board[t];
        if (v == empty) {
            if (!enemy_attacks[t]) ml[n++].move = (k << 8) | t;
        } else if ((v >> 3) == xs) {
            if (!enemy_attacks[t]) ml[n++].move = (k << 8) | t | move_capture;
        }
    }

    if (count < 2) {
        for (int from = next_list[base | KNIGHT]; from <= 127; from = next_list[from])
            for (int i = 0; i < 8; i++) {
                int t = from + knight_dirs[i], v = board[t];
                if (v == empty) {
                    if (evasion_targets[t]) ml[n++].move = (from << 8) | t;
                } else if ((v >> 3) == xs && evasion_targets[t]) {
                    ml[n++].move = (from << 8) | t | move_capture;
                }
            }
        for (int kind = BISHOP; kind <= QUEEN; kind++) {
            const int* dirs = piece_dirs[kind];
            for (int from = next_list[base | kind]; from <= 127; from = next_list[from])
                for (int i = 0; dirs[i]; i++) {
                    int d = dirs[i], t = from + d;
                    for (; board[t] == empty; t += d)
                        if (evasion_targets[t]) ml[n++].move = (from << 8) | t;
                    if ((board[t] >> 3) == xs && evasion_targets[t]) ml[n++].move = (from << 8) | t | move_capture;
                }
        }

        const int* pd = pawn_dirs[s];
        const int push = pd[2], enemy_pawn = piece_of(PAWN, xs);
        for (int from = next_list[base | PAWN]; from <= 127; from = next_list[from]) {
            const int rr = relative_rank[s][from];
            for (int c = 0; c < 2; c++) {
                int t = from + pd[c], v = board[t];
                if ((v >> 3) == xs) {
                    if (evasion_targets[t]) {
                        add_pawn_move(ml, n, (from << 8) | t | move_capture | move_pawn, rr == 6);
                    }
                } else if (v == empty && t == enpassant && !evasion_targets[t] && board[t - push] == enemy_pawn) {
                    // the square behind a checking pawn is never marked
                    ml[n++].move = (from << 8) | t | move_capture | move_ep | move_pawn;
                }
            }
            int s1 = from + push;
            if (board[s1] == empty) {
                if (evasion_targets[s1]) {
                    add_pawn_move(ml, n, (from << 8) | s1 | move_pawn, rr == 6);
                }
                int s2 = s1 + push;
                if (rr == 1 && board[s2] == empty && evasion_targets[s2]) ml[n++].move = (from << 8) | s2 | move_pawn;
            }
        }
    }

    ply_info[ply + 1].moves_start = n;
}
