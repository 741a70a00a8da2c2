/*
 * Runs iterative deepening at the root and prints its results. think() resets the shared search
 * state, then calls search_root() one ply deeper each time, steering it with the last score and
 * the last best move in pv[0][0]. search_root() passes each child to search(), and update_pv()
 * joins the child's line to the root row that print_pv() reads. bench_iterations() drives the same
 * root search but does no reset itself. Once stop_search is raised, each level takes back its move
 * and returns.
 */
#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search.h"

int64_t nodes;
int stop_search;
uint32_t stop_time;
uint32_t search_start;
uint32_t last_info_time;
int search_flags;
int32_t time_left;
int32_t movestogo;
int uci_mode;

int32_t pv[max_plies][max_plies + 1];
int32_t pv_length[max_plies];
int32_t root_pv_length;
int iter_depth;
int max_depth;
int root_moves;
int root_best_score = -mate_score;

void reset_search() {
    stop_search = 0;
    nodes = 0;
    max_hist = 0;
    ply = 0;
    // With a new age, hash_store() may overwrite entries of earlier searches however deep they
    // are.
    hash_next_age();
    counters = {};
    ply_info[0].material = compute_material();
    memset(pv, 0, sizeof pv);
    memset(pv_length, 0, sizeof pv_length);
    root_pv_length = 0;
    memset(history, 0, sizeof history);
    search_start = get_ms();
}

void search_state_clear() {
    nodes = 0;
    stop_search = 0;
    stop_time = 0;
    search_start = 0;
    last_info_time = 0;
    search_flags = 0;
    time_left = 0;
    movestogo = 0;
    uci_mode = 0;
    memset(pv, 0, sizeof pv);
    memset(pv_length, 0, sizeof pv_length);
    root_pv_length = 0;
    iter_depth = 0;
    max_depth = 50;
    root_moves = 0;
    root_best_score = -mate_score;
    memset(history, 0, sizeof history);
    max_hist = 0;
    counters = {};
}

// Row ply takes the move, then the child's row behind it.
void update_pv(int move) {
    // Lengths are absolute plies, so a row whose length equals its own ply is empty. At ply 2 with
    // pv_length[3] at 5, two moves are copied behind the new one and row 2 also ends at 5.
    const int p = ply, len = pv_length[p + 1];
    if (p + 1 < len) memcpy(&pv[p][1], &pv[p + 1][0], (size_t)(len - p - 1) * sizeof pv[0][0]);
    pv[p][0] = move;
    pv_length[p] = len;
    if (p == 0) root_pv_length = pv_length[0];
}

int search_root(int depth, int alpha, int beta) {
    pv_length[ply] = ply;
    nodes++;
    root_moves = 0;
    root_best_score = -mate_score;

    // The score is dropped; the call is made for the attack tables that evaluation builds for this
    // ply.
    evaluate();
    generate_moves();
    // The previous iteration's best move gets the hash move's score and so is picked first; after
    // a reset it is 0, which matches no move.
    score_moves(pv[0][0]);
    const int checked = in_check(side);
    for (int m; (m = pick_move());) {
        make_move(m);
        if (move_exposes_king(m, checked)) {
            unmake_move(m);
            if (stop_search) return root_best_score;
            continue;
        }
        root_moves++;
        const int new_depth = depth - one_ply + (in_check(side) ? one_ply : 0);
        int score;
        if (root_moves == 1) {
            score = -search(new_depth, -beta, -alpha, 1);
        } else {
            // Later moves only have to be shown no better than alpha. With alpha 20 and beta 120,
            // a score of 15 settles the move, 35 is searched again with the open window, and 130
            // stands as a cutoff.
            score = -search(new_depth, -alpha - 1, -alpha, 1);
            if (alpha < score && score < beta && !stop_search) score = -search(new_depth, -beta, -alpha, 1);
        }
        unmake_move(m);
        // The move is taken back first, so the board is whole on return; the score of the
        // interrupted search is discarded.
        if (stop_search) return root_best_score;

        if (score <= root_best_score) continue;
        root_best_score = score;
        if (score > alpha) {
            // Must be read before update_pv() overwrites pv[0][0].
            const bool new_best = iter_depth >= 3 && m != pv[0][0];
            update_pv(m);
            if (new_best) print_pv(score);
            if (score >= beta) return root_best_score;
            alpha = score;
        }
    }
    return root_best_score;
}

void think() {
    reset_search();
    if (max_depth <= 0) {
        print_pv(0);
        print_stats();
        return;
    }
    int alpha = -mate_score, beta = mate_score, previous = 0, final_score = 0;
    for (int i = 1;;) {
        iter_depth = i;
        int score = search_root(i * one_ply, alpha, beta);
        if (stop_search) {
            // root_moves is raised before a move is searched, so at 1 or less no move has been
            // finished and the score means nothing. From 2 on, it is the best of the finished
            // moves.
            final_score = root_moves <= 1 ? previous : score;
            break;
        }
        if (score <= alpha || score >= beta) {  // aspiration failure: search again, open window
            print_pv(score);
            const int first = score;
            score = search_root(i * one_ply, -mate_score, mate_score);
            if (stop_search) {
                final_score = root_moves <= 1 ? first : score;
                break;
            }
        }
        // a forced reply to check needs no deeper look, unless analysing
        if (i > 3 && root_moves == 1 && in_check(side) && !(search_flags & (infinite_flag | ponder_flag))) {
            final_score = score;
            break;
        }
        if (i > 2) print_pv(score);
        i++;
        if (i > max_depth) {
            final_score = score;
            break;
        }
        previous = score;
        // The next iteration expects a score within 100 of this one: 35 gives the window -65 to
        // 135, clamped to the mate scores at either end.
        alpha = score - 100 > -mate_score ? score - 100 : -mate_score;
        beta = score + 100 < mate_score ? score + 100 : mate_score;
    }
    print_pv(final_score);
    print_stats();
}

int bench_iterations(int& final_score) {
    int j = 1;
    for (; j <= max_depth; j++) {
        iter_depth = j;
        int score = search_root(j * one_ply, -mate_score, mate_score);
        if (stop_search) {
            if (root_moves > 1) final_score = score;
            break;
        }
        if (j > 5) print_pv(score);
        final_score = score;
    }
    // The iteration that was stopped, or max_depth + 1 when all ran to the end.
    return j;
}

void print_pv(int score) {
    const uint32_t time = get_ms() - search_start;
    int limit = iter_depth;
    if (uci_mode) {
        int magnitude = score < 0 ? -score : score;
        if (magnitude <= mate_display) {
            printf("info depth %d score cp %d time %u nodes %lld pv ", iter_depth, score, time, (long long)nodes);
        } else {
            // Turns plies into moves: mate on the first move scores 32766 and gives 1.
            int distance = (32768 - magnitude) / 2;
            printf("info depth %d score mate %d time %u nodes %lld pv ", iter_depth, score < 0 ? -distance : distance,
                   time, (long long)nodes);
        }
    } else {
        printf("%3d  %6d    %6u  %8lld    ", iter_depth, score, time, (long long)nodes);
        if (iter_depth <= 0) limit = 0;
        if (limit > 10) limit = 10;
    }
    if (limit > root_pv_length) limit = root_pv_length;
    for (int k = 0; k < limit && pv[0][k]; k++) printf("%s ", move_text(pv[0][k]));
    printf("\n");
}

void print_stats() {
    if (uci_mode) return;
    uint32_t elapsed = get_ms() - search_start;
    if (elapsed == 0) elapsed = 1;
    printf("Time: %u.%03u  Nodes: %lld  Nps: %lld \n", elapsed / 1000, elapsed % 1000, (long long)nodes,
           (long long)(nodes / elapsed * 1000));
    // kt stays in the line, always 0: no extension of ours counts under it
    printf("check %d  prom %d  p7 %d  single %d  mt %d  kt %d simple %d \n", counters.check, counters.prom, counters.p7,
           counters.single, counters.mt, 0, counters.simple);
    printf("max hist: %u  iid_cnt: %d\n", max_hist, counters.iid_cnt);
}
