#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search.h"

// The moves of a node that did not stand pat. Out of line: the many nodes
// that return before it save no registers for it.
[[gnu::noinline]] static int quiesce_moves(int alpha, int beta, int stand_pat);

// The search's horizon has tested this position for a repetition already,
// and tells a position reached by a null move, which evaluates as a copy.
template <bool repetition_tested, bool after_null = false>
static inline int quiesce_node(int alpha, int beta) {
    poll_when_due();
    if (stop_search) return 0;
    nodes++;
    pv_length[ply] = ply;
    if (ply > max_search_ply) return evaluate();
    if (!repetition_tested && is_repetition()) return 0;

    int stand_pat;
    if constexpr (after_null) {
        stand_pat = evaluate_after_null();
    } else {
        // standing pat on a score evaluated here before needs none of its tables
        int known;
        if (recall_score(hash_key, known) && known >= beta) return known;
        stand_pat = evaluate();
        remember_score(hash_key, stand_pat);
    }
    if (stand_pat >= beta) return stand_pat;
    if (!move_room_ok()) return stand_pat;  // no room left in the move buffer: a leaf
    return quiesce_moves(alpha, beta, stand_pat);
}

static int quiesce_moves(int alpha, int beta, int stand_pat) {
    // the evaluation's attack table answers in_check(side)
    const int checked = attack_ptr[xside][king_square(side)] != 0;
    int scored;
    if (checked) {
        generate_evasions();
        if (ply_info[ply + 1].moves_start == ply_info[ply].moves_start) return ply - mate_score;
        scored = score_moves(0);
    } else {
        generate_captures();
        scored = score_captures();
    }

    int best = alpha > stand_pat ? alpha : stand_pat;
    const uint8_t* const enemy_attacks = attack_ptr[xside];  // this ply's: children evaluate at later plies
    for (int m = first_pick(scored); m; m = pick_move()) {
        make_move(m);
        if (move_exposes_king(m, checked, enemy_attacks)) {
            unmake_move(m);
            continue;
        }
        int score = -quiesce(-beta, -best);
        unmake_move(m);
        if (score > best) {
            best = score;
            if (score >= beta) return score;
        }
    }
    return best;
}

int quiesce(int alpha, int beta) { return quiesce_node<false>(alpha, beta); }
int quiesce_at_horizon(int alpha, int beta) { return quiesce_node<true>(alpha, beta); }
int quiesce_after_null(int alpha, int beta) { return quiesce_node<true, true>(alpha, beta); }
