#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search.h"

search_counters counters;

static inline void generate_node_moves(bool in_check_now) {
    if (in_check_now) generate_evasions();
    else generate_moves();
}

// ---- futility ----
// Near the leaves, at a node that is no PV node and not in check, whose
// static score lies more than a margin below alpha, a move that is no
// capture or promotion and earns no extension is not searched: it only
// counts as legal. Alpha cannot rise at such a node (beta is alpha + 1), so
// which moves go is settled at its start. Most of them are told before they
// are made (no check given, no pawn to the seventh rank); castling is made
// first, since only making it tells its legality, and dropped after.
static inline int futility_margin(int depth, int material) {
    if (material >= endgame_material) return depth < 2 * one_ply ? 150 : 300;
    return depth < 2 * one_ply ? 200 : 400;
}

// Futile, told before it is made: a quiet move no extension can come to.
static inline bool futile_unmade(int m, int gives) {
    return !gives && !(m & (move_capture | promo_mask | move_castle)) &&
           !((m & move_pawn) && relative_rank[side][move_to(m)] == seventh_rank);
}

// Futile once made (castling): no extension came to it.
static inline bool futile_made(int m, int extension) { return extension == 0 && !(m & (move_capture | promo_mask)); }

// The unpicked moves of this ply that are not futile_unmade.
static int count_kept() {
    const ply_record& r = ply_info[ply];
    int kept = 0;
    for (int i = r.moves_start; i <= r.moves_last; i++) {
        const int m = move_list[i].move;
        if (move_list[i].score >= 0 && !futile_unmade(m, gives_check(m))) kept++;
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

// The same for every unpicked move of this ply, when all of them are futile
// ones: counted in list order, without picking (pick_move never hands out
// the entries of score -1).
static bool count_dropped_unpicked(const uint8_t* enemy_attacks, int& legal) {
    const ply_record& r = ply_info[ply];
    for (int i = r.moves_start; i <= r.moves_last; i++)
        if (move_list[i].score >= 0 && !count_dropped(move_list[i].move, enemy_attacks, legal)) return false;
    return true;
}

// ---- the steps of a node ----

// The null move, at a node not in check whose static score reaches beta and
// whose mover has a piece: the opponent moves twice, searched 3 plies less
// (3.5 when it has more than two pieces). True with the score to return when
// that still reaches beta; otherwise a score below mate says there was a
// mate threat. One ply from the horizon, instead: a node that is no PV node,
// reached by an unextended move above the endgame material, returns beta
// when its static score less its hung pieces still reaches it.
static inline bool null_move_cutoff(int depth, int beta, int static_eval, bool pv_node, const ply_record& r,
                                    int& cutoff, bool& mate_threat) {
    if (depth != one_ply) {
        const int reduction = r.pieces[xside] > 2 ? 3 * one_ply + half_ply : 3 * one_ply;
        make_null_move();
        hash_prefetch(hash_key);
        const int score = -search(depth - reduction, -beta, -beta + 1, 0);
        unmake_null_move();
        if (score >= beta) {
            cutoff = score;
            return true;
        }
        attack_point_at(ply);
        mate_threat = score < -mate_display;
        return false;
    }
    if (!pv_node && r.extension == 0 && r.material > endgame_material && static_eval - hung_value(side) >= beta) {
        cutoff = beta;
        return true;
    }
    return false;
}

// Internal iterative deepening, at a PV node without a hash move: a search
// two plies shallower (again with the window opened below on a fail low)
// finds the move to try first.
static inline int internal_deepening(int depth, int alpha, int beta, bool in_check_now) {
    counters.iid_cnt++;
    const int s = search(depth - 2 * one_ply, alpha, beta, 1);
    if (s <= alpha) search(depth - 2 * one_ply, -mate_score, beta, 1);
    attack_point_at(ply);
    // The internal search may have ended on a null-move cutoff without
    // generating, leaving this ply's list empty: generate it again.
    generate_node_moves(in_check_now);
    return pv[ply][0];
}

// The extension of a move just made, in quarter plies, capped at one ply,
// each kind counted for the statistics.
static inline int extension_of(int m, int gives, bool mate_threat, bool single, const ply_record& r) {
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
    // a capture into an ending of one piece, of more than a pawn
    if (ply_info[ply].material < endgame_material && (m & move_capture) && r.pieces[0] + r.pieces[1] == 1 &&
        piece_value[r.captured] > piece_value[PAWN]) {
        extension += one_ply;
        counters.simple++;
    }
    return extension > one_ply ? one_ply : extension;
}

int search(int depth, int alpha, int beta, int null_ok) {
    // poll, stop, repetition (the row is emptied first, so no return leaves
    // a stale variation behind for the parent to copy)
    poll_when_due();
    if (stop_search) return 0;
    pv_length[ply] = ply;
    if (is_repetition()) return 0;

    // the horizon (a null move leaves the board it evaluated)
    const bool after_null = reached_by_null_move();
    if (depth < one_ply || ply > max_search_ply)
        return after_null ? quiesce_after_null(alpha, beta) : quiesce_at_horizon(alpha, beta);
    nodes++;

    int hash_move = 0;
    switch (hash_probe(depth, alpha, beta, hash_move, null_ok)) {
        case lower_bound: return beta;
        case upper_bound:
        case exact: return alpha;
        default: break;
    }

    // the static evaluation, which also builds this ply's attack tables
    const bool pv_node = beta - alpha > 1;
    const int static_eval = after_null ? evaluate_after_null() : evaluate();
    const bool in_check_now = attack_ptr[xside][king_square(side)] != 0;
    if (!move_room_ok()) return static_eval;  // no room left in the move buffer: a leaf
    ply_record& r = ply_info[ply];

    bool mate_threat = false, single = false;
    if (in_check_now) {
        generate_evasions();
        single = ply_info[ply + 1].moves_start - r.moves_start == 1;
    } else {
        int cutoff;
        if (null_ok && r.pieces[side] > 0 && static_eval >= beta &&
            null_move_cutoff(depth, beta, static_eval, pv_node, r, cutoff, mate_threat))
            return cutoff;
        generate_moves();
    }
    if (hash_move == 0 && depth >= 3 * one_ply && pv_node)
        hash_move = internal_deepening(depth, alpha, beta, in_check_now);

    const bool futility = depth < 3 * one_ply && !in_check_now && !pv_node;
    const int margin = futility ? futility_margin(depth, r.material) : 0;
    const bool drop_futile = futility && !mate_threat && !single && static_eval < alpha - margin;

    int best = -mate_score, legal = 0, bound = upper_bound, best_move = 0;
    const int scored = score_moves(hash_move);
    const int checked = in_check_now;
    const uint8_t* const enemy_attacks = attack_ptr[xside];  // this ply's: children evaluate at later plies
    // The futile moves told unmade may be counted in any order. At the
    // first of them the loop counts the other moves it must still pick in
    // order; once none is left, the unpicked moves are all futile ones and
    // are counted without picking.
    constexpr int not_counted = -1;
    int kept = not_counted;
    for (int m = first_pick(scored); m; m = kept == 0 ? 0 : pick_move()) {
        const int gives = gives_check(m);
        if (drop_futile && futile_unmade(m, gives)) {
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

        const int extension = extension_of(m, gives, mate_threat, single, r);
        ply_info[ply].extension = extension;
        if (drop_futile && futile_made(m, extension)) {
            unmake_move(m);
            continue;
        }

        // principal variation search: the first move with the full window,
        // the others with a null window and again in full when they rise into it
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

    if (legal == 0) return in_check_now ? ply - mate_score : 0;
    hash_store(depth, best, bound, bound == upper_bound ? 0 : best_move);
    return best;
}
