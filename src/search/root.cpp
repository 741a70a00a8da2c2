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
search_limits limits;

int multi_pv = 1;
int root_line_count;
root_line root_lines[max_lines];
int excluded_count;
int32_t excluded_moves[max_lines];
static int current_line;  // the line being searched, 0 for the best
static int search_lines;  // lines this search finds: MultiPV's, or more for a level's choice

void reset_search() {
    stop_search = 0;
    nodes = 0;
    max_hist = 0;
    ply = 0;
    hash_next_age();
    counters = {};
    ply_info[0].material = compute_material();
    memset(pv, 0, sizeof pv);
    memset(pv_length, 0, sizeof pv_length);
    root_pv_length = 0;
    memset(history, 0, sizeof history);
    search_start = get_ms();
    limits.node_bias = 0;
    if (limits.steer_polls) steer_first_poll();
}

void search_memory_clear() {
    hash_clear();
    hash_age = 0;
    for (ply_record& r : ply_info) r.killer1 = r.killer2 = r.mate_killer = 0;
    memset(history, 0, sizeof history);
    max_hist = 0;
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
    limits = {};
    limit_strength = 0;
    level_elo = default_level_elo;
    multi_pv = 1;
    root_line_count = 0;
    memset(root_lines, 0, sizeof root_lines);
    excluded_count = 0;
    current_line = 0;
}

// Row ply takes the move, then the child's row behind it.
void update_pv(int move) {
    const int p = ply, len = pv_length[p + 1];
    if (p + 1 < len) memcpy(&pv[p][1], &pv[p + 1][0], (size_t)(len - p - 1) * sizeof pv[0][0]);
    pv[p][0] = move;
    pv_length[p] = len;
    if (p == 0) root_pv_length = pv_length[0];
}

static bool listed(const int32_t* moves, int count, int m) {
    for (int i = 0; i < count; i++)
        if (moves[i] == m) return true;
    return false;
}

// The root's list without the moves searchmoves left out and those of the
// lines already found this iteration.
static void filter_root_moves() {
    if (!limits.root_count && !excluded_count) return;
    const int end = ply_info[ply + 1].moves_start;
    int kept = ply_info[ply].moves_start;
    for (int i = kept; i < end; i++) {
        const int m = move_list[i].move;
        if (limits.root_count && !listed(limits.root_only, limits.root_count, m)) continue;
        if (listed(excluded_moves, excluded_count, m)) continue;
        move_list[kept++] = move_list[i];
    }
    ply_info[ply + 1].moves_start = kept;
}

int search_root(int depth, int alpha, int beta) {
    pv_length[ply] = ply;
    root_moves = 0;
    root_best_score = -mate_score;
    // a node limit met by a path's last node, with no poll after it
    if (limits.nodes && searched_nodes() >= limits.nodes) {
        stop_search = 1;
        return root_best_score;
    }
    nodes++;
    // steered polls may fall on the root's count, which no node entry tests
    if (limits.steer_polls && (nodes & poll_mask) == 0) {
        poll_search();
        if (stop_search) return root_best_score;
    }

    evaluate();
    generate_moves();
    filter_root_moves();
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
            score = -search(new_depth, -alpha - 1, -alpha, 1);
            if (alpha < score && score < beta && !stop_search) score = -search(new_depth, -beta, -alpha, 1);
        }
        unmake_move(m);
        if (stop_search) return root_best_score;

        if (score <= root_best_score) continue;
        root_best_score = score;
        if (score > alpha) {
            const bool new_best = iter_depth >= 3 && m != pv[0][0] && search_lines == 1;
            update_pv(m);
            if (new_best) print_pv(score);
            if (score >= beta) return root_best_score;
            alpha = score;
        }
    }
    return root_best_score;
}

// Iteration i inside the window, searched again with the open window when it
// fails. False when the search was stopped: final_score is then the score to
// report, the one before this iteration when no root move had returned.
static bool search_window(int i, int alpha, int beta, int previous, int& score, int& final_score) {
    score = search_root(i * one_ply, alpha, beta);
    if (stop_search) {
        final_score = root_moves <= 1 ? previous : score;
        return false;
    }
    if (score <= alpha || score >= beta) {  // aspiration failure: search again, open window
        if (search_lines == 1) print_pv(score);
        const int first = score;
        score = search_root(i * one_ply, -mate_score, mate_score);
        if (stop_search) {
            final_score = root_moves <= 1 ? first : score;
            return false;
        }
    }
    return true;
}

// A forced reply to check needs no deeper look, unless analysing.
static bool forced_reply(int i) {
    return i > 3 && root_moves == 1 && in_check(side) && !(search_flags & (infinite_flag | ponder_flag));
}

// The limits of a standalone go that end thinking after a complete iteration:
// a mate proven within the moves asked for, or the time for new iterations spent.
static bool limits_reached(int score) {
    if (limits.mate && score >= mate_score - (2 * limits.mate - 1)) return true;
    return limits.soft && !(search_flags & (infinite_flag | ponder_flag)) &&
           (int32_t)(get_ms() - limits.soft_time) >= 0;
}

static void window_around(int score, int& alpha, int& beta) {
    alpha = score - 100 > -mate_score ? score - 100 : -mate_score;
    beta = score + 100 < mate_score ? score + 100 : mate_score;
}

static void think_lines();

static void think_iterations() {
    reset_search();
    if (max_depth <= 0) {
        print_pv(0);
        print_stats();
        return;
    }
    search_lines = multi_pv > limits.lines ? multi_pv : limits.lines;
    if (search_lines > 1) {
        think_lines();
        print_stats();
        return;
    }
    int alpha = -mate_score, beta = mate_score, previous = 0, final_score = 0;
    for (int i = 1;;) {
        iter_depth = i;
        int score;
        if (!search_window(i, alpha, beta, previous, score, final_score)) break;
        if (forced_reply(i)) {
            final_score = score;
            break;
        }
        if (i > 2) print_pv(score);
        i++;
        if (i > max_depth || limits_reached(score)) {
            final_score = score;
            break;
        }
        previous = score;
        window_around(score, alpha, beta);
    }
    print_pv(final_score);
    print_stats();
}

void think() {
    think_iterations();
    // the count as reported, for whoever reads it after the search
    nodes = searched_nodes();
    limits.node_bias = 0;
}

// Row 0 of the variation table as one of the lines, or a line from it.
static void load_line(const root_line& l) {
    memcpy(pv[0], l.pv, sizeof l.pv);
    root_pv_length = l.length;
}
static void save_line(root_line& l, int score) {
    memcpy(l.pv, pv[0], sizeof l.pv);
    l.length = root_pv_length;
    l.score = score;
}

// Several lines: each iteration searches the best root move, then the best of
// the others, and so on, each to the same depth inside its own window around
// its score of the iteration before. Every complete iteration prints the
// lines MultiPV asks for; row 0 ends holding the best line's variation, or
// the one a strength level chose.
static void think_lines() {
    root_line_count = 0;
    for (int i = 1;; i++) {
        iter_depth = i;
        excluded_count = 0;
        int found = 0, best_moves = 0;
        for (int k = 0; k < search_lines; k++) {
            current_line = k;
            int alpha = -mate_score, beta = mate_score;
            if (k < root_line_count) {
                load_line(root_lines[k]);  // its move is the first one searched
                if (i > 1) window_around(root_lines[k].score, alpha, beta);
            } else {
                memset(pv[0], 0, sizeof pv[0]);
                root_pv_length = 0;
            }
            int score, unused;
            if (!search_window(i, alpha, beta, 0, score, unused)) break;
            if (k == 0) best_moves = root_moves;
            if (root_moves == 0) break;  // fewer root moves than lines
            save_line(root_lines[k], score);
            excluded_moves[excluded_count++] = pv[0][0];
            found++;
        }
        current_line = 0;
        if (found) load_line(root_lines[0]);
        if (stop_search) {
            if (found > root_line_count) root_line_count = found;
            break;
        }
        root_line_count = found;
        for (int k = 0; k < root_line_count && k < multi_pv; k++) print_line(k);
        root_moves = best_moves;
        if (root_line_count == 0 || forced_reply(i) || i + 1 > max_depth || limits_reached(root_lines[0].score)) break;
    }
    excluded_count = 0;
    if (limits.margin && root_line_count) load_line(root_lines[level_choice()]);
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
    return j;
}

// One line of the search's report: line is 0 where only one line is searched,
// else the line's number, from 1.
static void print_info(int score, const int32_t* moves, int length, int line) {
    const uint32_t time = get_ms() - search_start;
    const long long shown_nodes = (long long)searched_nodes();
    int limit = iter_depth;
    if (uci_mode) {
        printf("info depth %d ", iter_depth);
        if (line) printf("multipv %d ", line);
        int magnitude = score < 0 ? -score : score;
        if (magnitude <= mate_display) {
            printf("score cp %d time %u nodes %lld pv ", score, time, shown_nodes);
        } else {
            int distance = (32768 - magnitude) / 2;
            printf("score mate %d time %u nodes %lld pv ", score < 0 ? -distance : distance, time, shown_nodes);
        }
    } else {
        printf("%3d  %6d    %6u  %8lld    ", iter_depth, score, time, shown_nodes);
        if (line) printf("#%d ", line);
        if (iter_depth <= 0) limit = 0;
        if (limit > 10) limit = 10;
    }
    if (limit > length) limit = length;
    for (int k = 0; k < limit && moves[k]; k++) printf("%s ", move_text(moves[k]));
    printf("\n");
}

void print_pv(int score) { print_info(score, pv[0], root_pv_length, multi_pv > 1 ? current_line + 1 : 0); }

void print_line(int k) {
    print_info(root_lines[k].score, root_lines[k].pv, root_lines[k].length, multi_pv > 1 ? k + 1 : 0);
}

void print_stats() {
    if (uci_mode) return;
    uint32_t elapsed = get_ms() - search_start;
    if (elapsed == 0) elapsed = 1;
    const int64_t n = searched_nodes();
    printf("Time: %u.%03u  Nodes: %lld  Nps: %lld \n", elapsed / 1000, elapsed % 1000, (long long)n,
           (long long)(n / elapsed * 1000));
    // kt stays in the line, always 0: no extension of ours counts under it
    printf("check %d  prom %d  p7 %d  single %d  mt %d  kt %d simple %d \n", counters.check, counters.prom, counters.p7,
           counters.single, counters.mt, 0, counters.simple);
    printf("max hist: %u  iid_cnt: %d\n", max_hist, counters.iid_cnt);
}
