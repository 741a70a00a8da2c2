#include <cstdio>
#include <cstring>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "request.h"

int32_t pv[max_plies][max_plies + 1];
int32_t pv_length[max_plies];
int32_t root_pv_length;
int iter_depth;
int root_moves;
int root_best_score = -mate_score;

int root_line_count;
root_line root_lines[max_lines];
static int lines_renewed;   // lines of root_lines searched in the iteration under way
static int excluded_count;  // root moves left out: those of the lines found before in this iteration
static int32_t excluded_moves[max_lines];
static int current_line;  // the line being searched, 0 for the best
// The best line's first two moves as last printed: the reply a client saw
// is the one offered to ponder on, though the table may have changed since.
static int32_t shown_moves[2];

void reset_search() {
    stop_search = 0;
    nodes = 0;
    next_poll = poll_mask + 1;
    max_hist = 0;
    ply = 0;
    hash_next_age();
    forget_scores();
    counters = {};
    ply_info[0].material = compute_material();
    memset(pv, 0, sizeof pv);
    memset(pv_length, 0, sizeof pv_length);
    root_pv_length = 0;
    memset(history, 0, sizeof history);
    search_start = search_clock();
}

void new_game() {
    hash_clear();
    hash_age = 0;
    for (ply_record& r : ply_info) r.killer1 = r.killer2 = r.mate_killer = 0;
    memset(history, 0, sizeof history);
    max_hist = 0;
}

void reset_search_layer() {
    if (hash_entries != start_hash_entries) hash_init();
    else hash_clear();
    hash_age = 0;
    nodes = 0;
    next_poll = poll_mask + 1;
    stop_search = 0;
    search_start = 0;
    last_info_time = 0;
    search_flags = 0;
    request = {};
    node_limit = 0;
    search_lines = 1;
    memset(pv, 0, sizeof pv);
    memset(pv_length, 0, sizeof pv_length);
    root_pv_length = 0;
    iter_depth = 0;
    root_moves = 0;
    root_best_score = -mate_score;
    memset(history, 0, sizeof history);
    max_hist = 0;
    counters = {};
    root_line_count = 0;
    memset(root_lines, 0, sizeof root_lines);
    excluded_count = 0;
    current_line = 0;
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

static bool listed(const int32_t* moves, int count, int m) {
    for (int i = 0; i < count; i++)
        if (moves[i] == m) return true;
    return false;
}

// The root's list without the moves searchmoves left out and those of the
// lines already found this iteration.
static void filter_root_moves() {
    if (!request.root_count && !excluded_count) return;
    const int end = ply_info[ply + 1].moves_start;
    int kept = ply_info[ply].moves_start;
    for (int i = kept; i < end; i++) {
        const int m = move_list[i].move;
        if (request.root_count && !listed(request.root_only, request.root_count, m)) continue;
        if (listed(excluded_moves, excluded_count, m)) continue;
        move_list[kept++] = move_list[i];
    }
    ply_info[ply + 1].moves_start = kept;
}

int search_root(int depth, int alpha, int beta) {
    pv_length[ply] = ply;
    root_moves = 0;
    root_best_score = -mate_score;
    // a steered poll may be due here: a node limit met by the last node of
    // the iteration before is then not overrun by the root's own count
    if (request.steer_polls) {
        poll_when_due();
        if (stop_search) return root_best_score;
    }
    nodes++;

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

        if (root_moves == 1 && score <= alpha && current_line == 0) root_move_settled(false);  // failing low
        if (score <= root_best_score) continue;
        root_best_score = score;
        if (score > alpha) {
            const bool new_best = m != pv[0][0];
            if (new_best && current_line == 0) root_move_settled(false);
            update_pv(m);
            if (new_best && iter_depth >= 3 && search_lines == 1) print_pv(score);
            if (score >= beta) return root_best_score;
            alpha = score;
        }
    }
    return root_best_score;
}

// Iteration i inside the window, searched again with the open window when it
// fails (the think style). False when the search was stopped: final_score is
// then the score to report, the one before this iteration when no root move
// had returned.
static bool search_window(int i, int alpha, int beta, int previous, int& score, int& final_score) {
    score = search_root(i * one_ply, alpha, beta);
    if (stop_search) {
        final_score = root_moves <= 1 ? previous : score;
        return false;
    }
    if (request.style == deepening::think && (score <= alpha || score >= beta)) {  // aspiration failure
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

static void window_around(int score, int& alpha, int& beta) {
    alpha = score - 100 > -mate_score ? score - 100 : -mate_score;
    beta = score + 100 < mate_score ? score + 100 : mate_score;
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

// One line: the first iteration and the benchmark's in the open window,
// think's later ones around the score of the one before.
static bool search_one_line(int i, int previous, int& score, int& final_score) {
    int alpha = -mate_score, beta = mate_score;
    if (i > 1 && request.style == deepening::think) window_around(previous, alpha, beta);
    root_move_settled(pv[0][0] != 0);
    return search_window(i, alpha, beta, previous, score, final_score);
}

// Several lines: the best root move, then the best of the others, and so
// on, each to the same depth inside its own window around its score of the
// iteration before. Row 0 ends holding the best line's variation.
static bool search_several_lines(int i, int& score) {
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
        if (k == 0) root_move_settled(pv[0][0] != 0);
        int line_score, unused;
        if (!search_window(i, alpha, beta, 0, line_score, unused)) break;
        if (k == 0) {
            best_moves = root_moves;
            root_move_settled(true);  // the best move of this iteration is known
        }
        if (root_moves == 0) break;  // fewer root moves than lines
        save_line(root_lines[k], line_score);
        excluded_moves[excluded_count++] = pv[0][0];
        found++;
    }
    current_line = 0;
    excluded_count = 0;
    // stopped in the best line, after a move raised its score: the line as it
    // stands is this iteration's
    if (stop_search && found == 0 && pv[0][0] &&
        (root_line_count == 0 || root_pv_length != root_lines[0].length ||
         memcmp(pv[0], root_lines[0].pv, (size_t)root_pv_length * sizeof pv[0][0]) != 0)) {
        save_line(root_lines[0], root_best_score);
        found = 1;
    }
    lines_renewed = found;
    if (found) load_line(root_lines[0]);
    if (stop_search) {
        if (found > root_line_count) root_line_count = found;
        return false;
    }
    root_line_count = found;
    root_moves = best_moves;
    score = found ? root_lines[0].score : -mate_score;
    return true;
}

// Line k of the last complete iteration, printed at a depth of its own.
static void print_line_at(int k, int depth);

// What a complete iteration prints: think's single line from the third, the
// benchmark's from the sixth; every iteration's lines where there are several.
static int reported_iteration;
static void report_iteration(int i, int score) {
    reported_iteration = i;
    if (search_lines == 1) {
        if (i >= (request.style == deepening::think ? 3 : 6)) print_pv(score);
        return;
    }
    for (int k = 0; k < root_line_count && k < request.lines; k++) print_line(k);
}

// The closing report: the single line once more; where there are several,
// the lines of the last complete iteration if it was not reported, or, for
// a search stopped after some lines of a new iteration, the lines as they
// stand (the renewed ones at its depth, the others at the depth before), so
// that the last lines printed hold the move played.
static void report_final(int final_score) {
    if (search_lines == 1) {
        print_pv(final_score);
    } else if (!stop_search && reported_iteration != iter_depth) {
        for (int k = 0; k < root_line_count && k < request.lines; k++) print_line(k);
    } else if (stop_search && lines_renewed > 0) {
        for (int k = 0; k < root_line_count && k < request.lines; k++)
            print_line_at(k, k < lines_renewed ? iter_depth : iter_depth - 1);
    }
    print_stats();
}

int deepen(int& final_score) {
    final_score = request.carry_score;
    root_line_count = 0;
    reported_iteration = 0;
    lines_renewed = 0;
    shown_moves[0] = shown_moves[1] = 0;
    if (request.depth <= 0) {
        print_pv(final_score);
        print_stats();
        return 1;
    }
    int previous = final_score, i = 1;
    for (;;) {
        iter_depth = i;
        int score;
        const bool complete = search_lines == 1 ? search_one_line(i, previous, score, final_score)
                                                : search_several_lines(i, score);
        if (!complete) break;
        const next_iteration next = after_iteration(i, score);
        if (next == next_iteration::forced_reply) {
            final_score = score;
            break;
        }
        report_iteration(i, score);
        i++;
        if (next == next_iteration::done) {
            final_score = score;
            break;
        }
        previous = score;
    }
    if (quit_arrived()) return i;
    report_final(final_score);
    if (request.level.margin && root_line_count) load_line(root_lines[level_choice()]);
    return i;
}

// ---- whole lines ----

// m is among the moves generated here and leaves the mover's king safe.
static bool legal_here(int m) {
    if (!move_room_ok()) return false;
    generate_moves();
    bool listed = false;
    for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start && !listed; i++)
        listed = move_list[i].move == m;
    if (!listed) return false;
    make_move(m);
    const bool safe = !in_check(xside);
    unmake_move(m);
    return safe;
}

// The line from the root as the search left it, then the table's moves
// while each is legal where it stands and no position repeats, limit moves
// at most, into out. Every move is played and taken back; a move of the
// line itself is checked too, except the first, which the root's own list
// holds (generating at the root would overwrite that list mid-iteration).
static int whole_line(const int32_t* moves, int length, int limit, int32_t* out) {
    if (limit > max_plies - 2) limit = max_plies - 2;
    int n = 0;
    while (n < limit) {
        const int m = n < length && moves[n] ? moves[n] : hash_stored_move();
        if (!m || (n > 0 && !legal_here(m))) break;
        make_move(m);
        if (n >= length && is_repetition()) {
            unmake_move(m);
            break;
        }
        out[n++] = m;
    }
    for (int k = n - 1; k >= 0; k--) unmake_move(out[k]);
    return n;
}

// A reply to the best move for the ponder move when the line has none: the
// first legal one in the search's own order.
static int some_reply(int best) {
    make_move(best);
    int reply = 0;
    if (move_room_ok()) {
        evaluate();  // the ordering's exchange values read this ply's attack tables
        generate_moves();
        score_moves(0);
        const int checked = in_check(side);
        for (int m; !reply && (m = pick_move());) {
            make_move(m);
            if (!move_exposes_king(m, checked)) reply = m;
            unmake_move(m);
        }
    }
    unmake_move(best);
    return reply;
}

void final_moves(int& best, int& ponder) {
    best = pv[0][0];
    ponder = root_pv_length > 1 ? pv[0][1] : 0;
    if (!request.whole_lines || !best || ponder) return;
    if (shown_moves[0] == best && shown_moves[1]) {
        ponder = shown_moves[1];
        return;
    }
    int32_t line[max_plies];
    ponder = whole_line(pv[0], root_pv_length, 2, line) > 1 ? line[1] : some_reply(best);
}

// One line of the search's report at a depth: line is 0 where only one line
// is searched, else the line's number, from 1.
static void print_info(int depth, int score, const int32_t* moves, int length, int line) {
    const uint32_t time = search_clock() - search_start;
    const long long shown_nodes = (long long)nodes;
    int limit = depth;
    if (request.uci_output) {
        printf("info depth %d ", depth);
        if (line) printf("multipv %d ", line);
        int magnitude = score < 0 ? -score : score;
        if (magnitude <= mate_display) {
            printf("score cp %d time %u nodes %lld pv ", score, time, shown_nodes);
        } else {
            int distance = (32768 - magnitude) / 2;
            printf("score mate %d time %u nodes %lld pv ", score < 0 ? -distance : distance, time, shown_nodes);
        }
    } else {
        printf("%3d  %6d    %6u  %8lld    ", depth, score, time, shown_nodes);
        if (line) printf("#%d ", line);
        if (depth <= 0) limit = 0;
        if (limit > 10) limit = 10;
    }
    int32_t walked[max_plies];
    if (request.whole_lines && length > 0 && length < limit) {
        length = whole_line(moves, length, limit, walked);
        moves = walked;
    }
    if (limit > length) limit = length;
    if (line <= 1) {
        shown_moves[0] = limit > 0 ? moves[0] : 0;
        shown_moves[1] = limit > 1 ? moves[1] : 0;
    }
    for (int k = 0; k < limit && moves[k]; k++) printf("%s ", move_text(moves[k]));
    printf("\n");
}

void print_pv(int score) {
    print_info(iter_depth, score, pv[0], root_pv_length, request.lines > 1 ? current_line + 1 : 0);
}

static void print_line_at(int k, int depth) {
    print_info(depth, root_lines[k].score, root_lines[k].pv, root_lines[k].length, request.lines > 1 ? k + 1 : 0);
}
void print_line(int k) { print_line_at(k, iter_depth); }

void print_stats() {
    if (request.uci_output) return;
    uint32_t elapsed = search_clock() - search_start;
    if (elapsed == 0) elapsed = 1;
    const int64_t n = nodes;
    printf("Time: %u.%03u  Nodes: %lld  Nps: %lld \n", elapsed / 1000, elapsed % 1000, (long long)n,
           (long long)(n / elapsed * 1000));
    // kt stays in the line, always 0: no extension of ours counts under it
    printf("check %d  prom %d  p7 %d  single %d  mt %d  kt %d simple %d \n", counters.check, counters.prom, counters.p7,
           counters.single, counters.mt, 0, counters.simple);
    printf("max hist: %u  iid_cnt: %d\n", max_hist, counters.iid_cnt);
}
