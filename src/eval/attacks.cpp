#include "eval.h"
#include "movegen/movegen.h"

// The piece term: material, tables, mobility, outposts, rook files and the
// seventh rank, bishop pair, king square; the mobility walk also enters every
// non-pawn attack (direct attacks only: a ray stops at its first piece).

static inline void enter(uint8_t* table, int sq, int flag) { table[sq] = (uint8_t)((table[sq] | flag) + 1); }

// Enters flag along every ray and returns the number of empty squares reached.
static inline int walk_rays(uint8_t* A, int s, const int* dirs, int flag) {
    int count = 0;
    for (int i = 0; dirs[i]; i++) {
        int d = dirs[i], t = s + d;
        for (; board[t] == empty; t += d, count++) enter(A, t, flag);
        enter(A, t, flag);
    }
    return count;
}

void eval_pieces() {
    ply_record& r = ply_info[ply];
    for (int c = 0; c < 2; c++) {
        const int e = c ^ 1, base = 0xb0 | (c << 3);
        uint8_t* A = attack_ptr[c];
        int L = 0;

        for (int s = next_list[base | KNIGHT]; s <= 127; s = next_list[s]) {
            r.knights[c]++;
            L += 330 + knight_pst[c][s];
            if (A[s] & atk_pawn) L += knight_outpost[c][s];
            for (int i = 0; i < 8; i++) enter(A, s + knight_dirs[i], atk_minor);
        }
        for (int s = next_list[base | BISHOP]; s <= 127; s = next_list[s]) {
            r.bishops[c]++;
            int mob = walk_rays(A, s, bishop_dirs, atk_minor);
            L += 330 + bishop_pst[c][s] + bishop_mob[mob];
        }
        const int enemy_king = king_square(e);
        for (int s = next_list[base | ROOK]; s <= 127; s = next_list[s]) {
            r.rooks[c]++;
            L += 530 + rook_pst[c][s];
            if (relative_rank[c][s] == 6) eg[c] += relative_rank[c][enemy_king] == 7 ? 30 : 10;
            int f = (s & 15) + 1;
            if (file_pawns[c][f] == 0) {
                L += 5;
                if (file_pawns[e][f] == 0) L += 10;
            }
            int mob = walk_rays(A, s, rook_dirs, atk_rook);
            L += rook_mob[mob];
        }
        for (int s = next_list[base | QUEEN]; s <= 127; s = next_list[s]) {
            r.queens[c]++;
            L += 1050 + queen_pst[c][s];
            walk_rays(A, s, queen_dirs, atk_queen);
        }

        const int k = king_square(c);
        for (int i = 0; i < 8; i++) enter(A, k + king_dirs[i], atk_king);
        if (r.bishops[c] >= 2) L += 4 * (16 - r.pawns[0] - r.pawns[1]);
        mg[c] += 10000 + king_pst_mg[c][k] + L;
        eg[c] += 10000 + king_pst_eg[c][k] + L;
    }
    for (int c = 0; c < 2; c++) r.pieces[c] = r.knights[c] + r.bishops[c] + r.rooks[c] + r.queens[c];
}
