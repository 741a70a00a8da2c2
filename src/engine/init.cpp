#include "engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

void init_engine() {
    build_swap_table();
    reset_engine();
}

// Each layer clears what it owns; the start position comes last, as it
// reads the cleared records.
void reset_engine() {
    position_state_clear();
    eval_state_clear();
    search_state_clear();
    hash_reset();
    undo_moves = 0;
    full_uci = 0;
    move_overhead = default_move_overhead;
    setup_fen(start_fen);
}
