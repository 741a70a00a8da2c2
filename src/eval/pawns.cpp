#include <cstdlib>
#include <cstring>

#include "eval.h"
#include "movegen/movegen.h"

static inline void enter(uint8_t* table, int sq, int flag) { table[sq] = (uint8_t)((table[sq] | flag) + 1); }

int passed_pawn_value(int c, int s) {
    const int a = passed_bonus[relative_rank[c][s]], forward = c == 0 ? 16 : -16;
    const int own_pawn = piece_of(PAWN, c);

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

// What the pawn term takes from the pawns and the kings' wings alone is kept
// in a small cache keyed by the pawns' keys; the pawns' attacks and the
// passed pawns' values (which read the rest of the board) are done afresh.
struct pawn_entry {
    uint64_t key;
    int32_t mg[2], eg[2];
    int16_t file_pawns[2][10];
    int16_t back_pawn_rank[2][10];
    uint8_t pawns[2];
    uint8_t passed_count[2];
    uint8_t passed[2][16];
    uint8_t attacks[2][128];  // the pawns' entries in both attack tables
};
static constexpr int pawn_cache_size = 1024;
static pawn_entry pawn_cache[pawn_cache_size];
static bool pawn_cache_written;  // an entry was written since the last clear

// Static storage starts cleared: a clear before the first write touches no page.
void pawn_cache_clear() {
    if (!pawn_cache_written) return;
    memset(pawn_cache, 0, sizeof pawn_cache);
    pawn_cache_written = false;
}

static void pawn_structure(pawn_entry& e, const square_table* const table[2]) {
    memset(e.attacks, 0, sizeof e.attacks);
    for (int c = 0; c < 2; c++) {
        e.mg[c] = e.eg[c] = 0;
        e.pawns[c] = 0;
        e.passed_count[c] = 0;
        for (int f = 0; f < 10; f++) {
            e.file_pawns[c][f] = 0;
            e.back_pawn_rank[c][f] = c == 0 ? 6 : 1;
        }
    }
    for (int c = 0; c < 2; c++)
        for (int s = next_list[0xb0 | piece_of(PAWN, c)]; s <= 127; s = next_list[s]) {
            int f = s & 15, rk = s >> 4;
            e.mg[c] += 90 + (*table[c])[c][s];
            e.eg[c] += 100 + pawn_pst_eg[c][s];
            e.pawns[c]++;
            e.file_pawns[c][f + 1]++;
            if (c == 0 ? rk < e.back_pawn_rank[0][f + 1] : rk > e.back_pawn_rank[1][f + 1])
                e.back_pawn_rank[c][f + 1] = (int16_t)rk;
            // targets off the 128 cells (pawns on a last rank) are never read
            for (int k = 0; k < 2; k++)
                if (int t = s + pawn_dirs[c][k]; t >= 0 && t < 128) enter(e.attacks[c], t, atk_pawn);
        }
    for (int c = 0; c < 2; c++) {
        const int16_t* own_back = e.back_pawn_rank[c];
        const int16_t* enemy_back = e.back_pawn_rank[c ^ 1];
        for (int s = next_list[0xb0 | piece_of(PAWN, c)]; s <= 127; s = next_list[s]) {
            int f = s & 15, rk = s >> 4;
            if (e.file_pawns[c][f + 1] > 1) {
                e.mg[c] -= 4;
                e.eg[c] -= 7;
            }
            bool unsupported = c == 0 ? rk < own_back[f] && rk < own_back[f + 2]
                                      : rk > own_back[f] && rk > own_back[f + 2];
            if (unsupported) {
                e.mg[c] -= 7;
                e.eg[c] -= 14;
            }
            bool passed = c == 0 ? rk >= enemy_back[f] && rk >= enemy_back[f + 1] && rk >= enemy_back[f + 2]
                                 : rk <= enemy_back[f] && rk <= enemy_back[f + 1] && rk <= enemy_back[f + 2];
            if (passed && e.passed_count[c] < 16) e.passed[c][e.passed_count[c]++] = (uint8_t)s;
        }
    }
}

void eval_pawns() {
    ply_record& r = ply_info[ply];
    // middle-game tables by the kings' wings: king side f..h, queen side a..d
    const int wk = king_square(0) & 15, bk = king_square(1) & 15;
    const square_table* table[2] = {&pawn_pst_mg_default, &pawn_pst_mg_default};
    int wings = 0;
    if (wk >= 5 && bk <= 3) {
        table[0] = &pawn_pst_mg_ks;
        table[1] = &pawn_pst_mg_qs;
        wings = 1;
    } else if (wk <= 3 && bk >= 5) {
        table[0] = &pawn_pst_mg_qs;
        table[1] = &pawn_pst_mg_ks;
        wings = 2;
    }

    const uint64_t key = pawn_key ^ piece_keys[wings];  // row 0 of the keys belongs to no piece

    pawn_entry& e = pawn_cache[key % pawn_cache_size];
    if (e.key != key) {
        pawn_structure(e, table);
        e.key = key;
        pawn_cache_written = true;
    }
    // the pawns' entries are the whole of both tables so far (the entry's
    // tables start cleared), and the file data replace the reset values
    memcpy(attack_ptr[0], e.attacks[0], 128);
    memcpy(attack_ptr[1], e.attacks[1], 128);
    memcpy(file_pawns, e.file_pawns, sizeof file_pawns);
    memcpy(back_pawn_rank, e.back_pawn_rank, sizeof back_pawn_rank);
    for (int c = 0; c < 2; c++) {
        mg[c] += e.mg[c];
        eg[c] += e.eg[c];
        r.pawns[c] = e.pawns[c];
        for (int i = 0; i < e.passed_count[c]; i++) {
            int s = e.passed[c][i];
            int v = passed_pawn_value(c, s);
            mg[c] += v / 2;
            eg[c] += v;
        }
    }
}
