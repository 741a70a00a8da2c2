#include "eval/eval.h"
#include "movegen.h"

int64_t perft(int depth) {
    if (depth <= 0 || ply >= max_plies - 2) return 0;  // never past the per-ply records
    evaluate();  // the evasion generator reads this ply's attack tables
    if (!move_room_ok()) return 0;
    const int checked = in_check(side);
    if (checked) generate_evasions();
    else generate_moves();
    int64_t count = 0;
    for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start; i++) {
        int m = move_list[i].move;
        make_move(m);
        if (!move_exposes_king(m, checked)) count += 1 + perft(depth - 1);
        unmake_move(m);
    }
    return count;
}
