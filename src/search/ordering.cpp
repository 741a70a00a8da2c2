#include "movegen/movegen.h"
#include "search.h"

uint32_t history[2][128][128];
uint32_t max_hist;

void score_moves(int hash_move) {
    ply_record& r = ply_info[ply];
    const int end = ply_info[ply + 1].moves_start;
    for (int i = r.moves_start; i < end; i++) {
        move_entry& e = move_list[i];
        const int m = e.move, to = move_to(m), from = move_from(m);
        if (m == hash_move) {
            e.score = 1000000;
        } else if (m & move_capture) {
            int v = piece_value[board[to]], a = piece_value[board[from]];
            if (v > a) e.score = 800000 + v - a;
            else if (v == a) e.score = 750000 + v;
            else e.score = (quicksee(m) > 0 ? 600000 : 550000) + v - a;
        } else if (m == r.mate_killer) {
            e.score = 900000;
        } else if (m == r.killer1) {
            e.score = 500000;
        } else if (m == r.killer2) {
            e.score = 400000;
        } else {
            e.score = (int32_t)(history[side][from][to] * 256u / (max_hist + 1u));
        }
    }
    r.moves_last = end - 1;
}

void score_captures() {
    ply_record& r = ply_info[ply];
    const int end = ply_info[ply + 1].moves_start;
    for (int i = r.moves_start; i < end; i++) {
        move_entry& e = move_list[i];
        const int m = e.move;
        e.score = 0;
        if (m & move_capture) {
            int v = piece_value[board[move_to(m)]], a = piece_value[board[move_from(m)]];
            e.score = 100000 + v - a;
            if (a > v && quicksee(m) < 0) e.score = -1;  // a losing exchange is not searched
        }
    }
    r.moves_last = end - 1;
}

// Hands out the best-scored entry (the nearest to the start among equals),
// parking it behind the shrinking end of the list with score -1.
int pick_move() {
    ply_record& r = ply_info[ply];
    const int first = r.moves_start, last = r.moves_last;
    if (first > last) return 0;
    int best = -1, best_score = -1;
    for (int i = first; i <= last; i++)
        if (move_list[i].score > best_score) {
            best_score = move_list[i].score;
            best = i;
        }
    if (best < 0) return 0;
    const int m = move_list[best].move;
    move_list[best] = move_list[last];
    move_list[last] = {m, -1};
    r.moves_last = last - 1;
    return m;
}

void update_history(int move, int depth, int score) {
    if (move & move_capture) return;
    ply_record& r = ply_info[ply];
    if (score <= mate_killer_range) {
        r.killer2 = r.killer1;
        r.killer1 = move;
    } else {
        r.mate_killer = move;
    }
    uint32_t& h = history[side][move_from(move)][move_to(move)];
    h += (uint32_t)depth;
    if (h > max_hist) max_hist = h;
}
