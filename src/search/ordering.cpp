#include "movegen/movegen.h"
#include "search.h"

uint32_t history[2][128][128];
uint32_t max_hist;

// A move's entry in history[side] read as one array: from * 128 + to.
static inline int history_index(int m) { return (m >> 1 & 0x3f80) | (m & 0x7f); }

// Both scorers return the entry pick_move would hand out first (the best
// score, the nearest to the start among equals), or -1 where it would
// hand out nothing, so the first pick needs no search of the list.
int score_moves(int hash_move) {
    ply_record& r = ply_info[ply];
    const int end = ply_info[ply + 1].moves_start;
    int best = -1, best_score = -1;
    // read once, before the scores are written (docs/design.md, "Reads before stores")
    const int mate_killer = r.mate_killer, killer1 = r.killer1, killer2 = r.killer2;
    const uint32_t history_scale = max_hist + 1u;
    const uint32_t* const side_history = &history[side][0][0];
    auto history_score = [&](int m) { return (int32_t)(side_history[history_index(m)] * 256u / history_scale); };
    // A quiet move is compared with the hash move and the killers only when
    // one of them goes to a square with the same low six bits.
    const uint64_t special_to = 1ull << (hash_move & 63) | 1ull << (mate_killer & 63) | 1ull << (killer1 & 63) |
                                1ull << (killer2 & 63);
    for (int i = r.moves_start; i < end; i++) {
        move_entry& e = move_list[i];
        const int m = e.move;
        int score;
        if (m & move_capture) {
            if (m == hash_move) {
                score = 1000000;
            } else {
                const int v = piece_value[board[move_to(m)]], a = piece_value[board[move_from(m)]];
                if (v > a) score = 800000 + v - a;
                else if (v == a) score = 750000 + v;
                else score = (quicksee(m) > 0 ? 600000 : 550000) + v - a;
            }
        } else if (!(special_to >> (m & 63) & 1)) {
            score = history_score(m);
        } else {
            if (m == hash_move) score = 1000000;
            else if (m == mate_killer) score = 900000;
            else if (m == killer1) score = 500000;
            else if (m == killer2) score = 400000;
            else score = history_score(m);
        }
        e.score = score;
        if (score > best_score) {
            best_score = score;
            best = i;
        }
    }
    r.moves_last = end - 1;
    r.pick_bound = best_score;
    return best;
}

int score_captures() {
    ply_record& r = ply_info[ply];
    const int end = ply_info[ply + 1].moves_start;
    int best = -1, best_score = -1;
    for (int i = r.moves_start; i < end; i++) {
        move_entry& e = move_list[i];
        const int m = e.move;
        e.score = 0;
        if (m & move_capture) {
            int v = piece_value[board[move_to(m)]], a = piece_value[board[move_from(m)]];
            e.score = 100000 + v - a;
            if (a > v && quicksee(m) < 0) e.score = -1;  // a losing exchange is not searched
        }
        if (e.score > best_score) {
            best_score = e.score;
            best = i;
        }
    }
    r.moves_last = end - 1;
    r.pick_bound = best_score;
    return best;
}

// Hands out entry i, which holds the best score of the live entries,
// parking it behind the shrinking end of the list with score -1.
int take_move(int i) {
    ply_record& r = ply_info[ply];
    const int last = r.moves_last, m = move_list[i].move;
    r.pick_bound = move_list[i].score;
    move_list[i] = move_list[last];
    move_list[last] = {m, -1};
    r.moves_last = last - 1;
    return m;
}

// Hands out the best-scored entry (the nearest to the start among equals),
// parking it behind the shrinking end of the list with score -1. Picks come
// in falling score order, so the first entry that scores pick_bound is the
// best: the scan stops there.
int pick_move() {
    ply_record& r = ply_info[ply];
    const int first = r.moves_start, last = r.moves_last, bound = r.pick_bound;
    if (first > last) return 0;
    int best = -1, best_score = -1;
    for (int i = first; i <= last; i++)
        if (move_list[i].score > best_score) {
            best_score = move_list[i].score;
            best = i;
            if (best_score >= bound) break;
        }
    return best < 0 ? 0 : take_move(best);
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
