#include <cstdlib>

#include "eval.h"
#include "movegen/movegen.h"

static inline void enter(uint8_t* table, int sq, int flag) { table[sq] = (uint8_t)((table[sq] | flag) + 1); }

int passed_pawn_value(int c, int s, int /*rank*/) {
    const int a = passed_bonus[relative_rank[c][s]], forward = c == 0 ? 16 : -16;
    const int own_pawn = c == 0 ? 1 : 9;

    int v = board[s + forward] == empty ? a : a / 2;
    const int support[2][4] = {{-15, -17, 1, -1}, {15, 17, 1, -1}};
    for (int d : support[c])
        if (board[s + d] == own_pawn) v += 2 * a;

    int t = s - forward;
    while (board[t] == empty) t -= forward;
    if ((board[t] & 7) == ROOK) v += (board[t] >> 3) == c ? 20 : -20;

    if (ply_info[ply].material >= endgame_material) return v;
    v += (a * king_distance[abs(s - king_square(c ^ 1))]) / 10 - (a * king_distance[abs(s - king_square(c))]) / 10;
    return v;
}

void eval_pawns() {
    ply_record& r = ply_info[ply];
    const int wk = king_square(0) & 15, bk = king_square(1) & 15;
    const square_table* table[2] = {&pawn_pst_mg_default, &pawn_pst_mg_default};
    if (wk >= 5 && bk <= 3) {
        table[0] = &pawn_pst_mg_ks;
        table[1] = &pawn_pst_mg_qs;
    } else if (wk <= 3 && bk >= 5) {
        table[0] = &pawn_pst_mg_qs;
        table[1] = &pawn_pst_mg_ks;
    }

    for (int c = 0; c < 2; c++) {
        uint8_t* A = attack_ptr[c];
        const int c1 = pawn_dirs[c][0], c2 = pawn_dirs[c][1];
        for (int s = next_list[0xb1 | (c << 3)]; s <= 127; s = next_list[s]) {
            int f = s & 15, rk = s >> 4;
            mg[c] += 90 + (*table[c])[c][s];
            eg[c] += 100 + pawn_pst_eg[c][s];
            r.pawns[c]++;
            file_pawns[c][f + 1]++;
            if (c == 0 ? rk < back_pawn_rank[0][f + 1] : rk > back_pawn_rank[1][f + 1])
                back_pawn_rank[c][f + 1] = (int16_t)rk;
            enter(A, s + c1, atk_pawn);
            enter(A, s + c2, atk_pawn);
        }
    }

    for (int c = 0; c < 2; c++) {
        const int16_t* own_back = back_pawn_rank[c];
        const int16_t* enemy_back = back_pawn_rank[c ^ 1];
        for (int s = next_list[0xb1 | (c << 3)]; s <= 127; s = next_list[s]) {
            int f = s & 15, rk = s >> 4;
            if (file_pawns[c][f + 1] > 1) {
                mg[c] -= 4;
                eg[c] -= 7;
            }
            bool unsupported = c == 0 ? rk < own_back[f] && rk < own_back[f + 2]
                                      : rk > own_back[f] && rk > own_back[f + 2];
            if (unsupported) {
                mg[c] -= 7;
                eg[c] -= 14;
            }
            bool passed = c == 0 ? rk >= enemy_back[f] && rk >= enemy_back[f + 1] && rk >= enemy_back[f + 2]
                                 : rk <= enemy_back[f] && rk <= enemy_back[f + 1] && rk <= enemy_back[f + 2];
            if (passed) {
                int v = passed_pawn_value(c, s, rk);
                mg[c] += v / 2;
                eg[c] += v;
            }
        }
    }
}
