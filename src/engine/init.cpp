#include "engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

void init_engine() {
    build_swap_table();
    attach_search_input();
    reset_engine();
}

// Each layer resets what it owns; the start position comes last, as it
// reads the cleared records.
void reset_engine() {
    reset_position_layer();
    reset_eval_layer();
    reset_search_layer();
    reset_options();
    uci_mode = 0;
    time_left = 0;
    movestogo = 0;
    max_depth = max_search_ply;
    undo_moves = 0;
    setup_fen(start_fen);
}
