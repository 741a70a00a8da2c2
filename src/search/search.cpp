#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search.h"

search_counters counters;

static inline void generate_node_moves(bool in_check_now) {
    if (in_check_now) generate_evasions();
    else generate_moves();
}

// A quiet move that gives no check and is no pawn step to the seventh rank:
// the kind of move futility drops, as no extension can come to it.
static inline bool dropped_quiet(int m, int gives) {
    return !gives && !(m & (move_capture | promo_mask | move_castle)) &&
           !((m & move_pawn) && relative_rank[side][move_to(m)] == seventh_rank);
}

// The unpicked moves of this ply that are not dropped_quiet.
static int count_kept() {
    const ply_record& r = ply_info[ply];
    int kept = 0;
    for (int i = r.moves_start; i <= r.moves_last; i++) {
        const int m = move_list[i].move;
        if (move_list[i].score >= 0 && !dropped_quiet(m, gives_check(m))) kept++;
    }
    return kept;
}

// A dropped move is never made: it only counts toward `legal`, for the mate
// and stalemate test, when it is legal (told unmade). False for an illegal
// one once the search is stopping: the node unwinds there, as after an
// illegal move made.
static inline bool count_dropped(int m, const uint8_t* enemy_attacks, int& legal) {
    if (!exposes_king_unmade(m, enemy_attacks)) legal++;
    else if (stop_search) return false;
    return true;
}

// The same for every unpicked move of this ply, when all of them are dropped
// ones: counted in list order, without picking (pick_move never hands out
// the entries of score -1).
static bool count_dropped_unpicked(const uint8_t* enemy_attacks, int& legal) {
    const ply_record& r = ply_info[ply];
    for (int i = r.moves_start; i <= r.moves_last; i++)
        if (move_list[i].score >= 0 && !count_dropped(move_list[i].move, enemy_attacks, legal)) return false;
    return true;
}

int search(int depth, int alpha, int beta, int null_ok) {
    // step 1-3: poll, stop, repetition (the row is emptied first, so no
    // return leaves a stale variation behind for the parent to copy)
    poll_when_due();
    if (stop_search) return 0;
    pv_length[ply] = ply;
    if (is_repetition()) return 0;

    // step 4-5: horizon
    if (depth < one_ply || ply > max_search_ply) return quiesce_at_horizon(alpha, beta);
    nodes++;

    // step 6: transposition table
    int hash_move = 0;
    switch (hash_probe(depth, alpha, beta, hash_move, null_ok)) {
        case lower_bound: return beta;
        case upper_bound:
        case exact: return alpha;
        default: break;
    }

    // step 7-9: static evaluation, which also builds this ply's attack tables
    const bool pv_node = beta - alpha > 1;
    const int static_eval = evaluate();
    const bool in_check_now = attack_ptr[xside][king_square(side)] != 0;
    if (!move_room_ok()) return static_eval;  // no room left in the move buffer: a leaf
    ply_record& r = ply_info[ply];

    // step 10: null move, the one-ply hung-piece test, generation
    bool mate_threat = false, single = false;
    if (in_check_now) {
        generate_evasions();
        single = ply_info[ply + 1].moves_start - r.moves_start == 1;
    } else {
        if (null_ok && r.pieces[side] > 0 && static_eval >= beta) {
            if (depth != one_ply) {
                const int reduction = r.pieces[xside] > 2 ? 3 * one_ply + half_ply : 3 * one_ply;
                make_null_move();
                hash_prefetch(hash_key);
                int score = -search(depth - reduction, -beta, -beta + 1, 0);
                unmake_null_move();
                if (score >= beta) return score;
                attack_point_at(ply);
                mate_threat = score < -mate_display;
            } else if (!pv_node && r.extension == 0 && r.material > endgame_material) {
                if (static_eval - hung_value(side) >= beta) return beta;
            }
        }
        generate_moves();
    }

    // step 11: internal iterative deepening
    if (hash_move == 0 && depth >= 3 * one_ply && pv_node) {
        counters.iid_cnt++;
        int s = search(depth - 2 * one_ply, alpha, beta, 1);
        if (s <= alpha) search(depth - 2 * one_ply, -mate_score, beta, 1);
        hash_move = pv[ply][0];
        attack_point_at(ply);
        // The internal search may have ended on a null-move cutoff without
        // generating, leaving this ply's list empty: generate it again.
        generate_node_moves(in_check_now);
    }

    // step 12: futility margins
    int margin = 0;
    const bool futility = depth < 3 * one_ply && !in_check_now && !pv_node;
    if (futility) {
        if (r.material >= endgame_material) margin = depth < 2 * one_ply ? 150 : 300;
        else margin = depth < 2 * one_ply ? 200 : 400;
    }

    // step 13-14: the moves
    int best = -mate_score, legal = 0, bound = upper_bound, best_move = 0;
    const int scored = score_moves(hash_move);
    const int checked = in_check_now;
    const uint8_t* const enemy_attacks = attack_ptr[xside];  // this ply's: children evaluate at later plies
    // In a node where futility drops quiet moves, alpha stays put until a
    // cutoff (beta is alpha + 1), so which moves it drops is settled from the
    // start, and the dropped ones may be counted in any order. At the first
    // of them the loop counts the kept moves it must still pick in order;
    // once none is left, the unpicked moves are all dropped ones and are
    // counted without picking.
    const bool drop_quiets = futility && !mate_threat && !single && static_eval < alpha - margin;
    constexpr int not_counted = -1;
    int kept = not_counted;
    for (int m = first_pick(scored); m; m = kept == 0 ? 0 : pick_move()) {
        const int gives = gives_check(m);
        // A quiet move that futility would drop once made (no extension can
        // come to it) is only counted.
        if (drop_quiets && dropped_quiet(m, gives)) {
            if (kept == not_counted) kept = count_kept();
            if (!count_dropped(m, enemy_attacks, legal)) return best;
            continue;
        }
        if (kept > 0) kept--;
        make_move(m);
        hash_prefetch(hash_key);
        if (move_exposes_king(m, checked, enemy_attacks)) {
            unmake_move(m);
            if (stop_search) return best;
            continue;
        }
        legal++;

        int extension = 0;
        if (gives) {
            extension += one_ply;
            counters.check++;
        }
        if (mate_threat) {
            extension += three_quarter_ply;
            counters.mt++;
        }
        if (m & promo_queen) {
            extension += three_quarter_ply;
            counters.prom++;
        }
        if ((m & move_pawn) && relative_rank[xside][move_to(m)] == seventh_rank) {
            extension += three_quarter_ply;
            counters.p7++;
        }
        if (single) {
            extension += three_quarter_ply;
            counters.single++;
        }
        if (ply_info[ply].material < endgame_material && (m & move_capture) && r.pieces[0] + r.pieces[1] == 1 &&
            piece_value[r.captured] > piece_value[PAWN]) {
            extension += one_ply;
            counters.simple++;
        }
        if (extension > one_ply) extension = one_ply;
        ply_info[ply].extension = extension;
        if (futility && extension == 0 && !(m & (move_capture | promo_mask)) && static_eval < alpha - margin) {
            unmake_move(m);
            continue;
        }

        const int new_depth = depth - one_ply + extension;
        int score;
        if (legal == 1) {
            score = -search(new_depth, -beta, -alpha, 1);
        } else {
            score = -search(new_depth, -alpha - 1, -alpha, 1);
            if (alpha < score && score < beta) score = -search(new_depth, -beta, -alpha, 1);
        }
        unmake_move(m);
        if (stop_search) return best;

        if (score > best) {
            best = score;
            best_move = m;
            if (score > alpha) {
                alpha = score;
                update_pv(m);
                if (score >= beta) {
                    update_history(m, depth, score);
                    hash_store(depth, score, lower_bound, m);
                    return score;
                }
                bound = exact;
            }
        }
    }

    if (kept == 0 && !count_dropped_unpicked(enemy_attacks, legal)) return best;

    // step 15-16
    if (legal == 0) return in_check_now ? ply - mate_score : 0;
    hash_store(depth, best, bound, bound == upper_bound ? 0 : best_move);
    return best;
}
