#include <cstdio>

#include "eval/eval.h"
#include "movegen.h"
#include "search/search.h"

static int64_t perft_reported;  // nodes at the last report line

int perft(int depth) {
    if (depth <= 0 || ply >= max_plies - 2) return 0;  // never past the per-ply records
    evaluate();  // the evasion generator reads this ply's attack tables
    if (!move_room_ok()) return 0;
    const int checked = in_check(side);
    if (checked) generate_evasions();
    else generate_moves();
    for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start; i++) {
        int m = move_list[i].move;
        make_move(m);
        if (depth > 98) {
            for (int k = 0; k < 3 * depth - 15; k++) printf("    ");
            printf("%s \n", move_text(m));
            printf("   nodes %lld   change: %lld\n", (long long)nodes, (long long)(nodes - perft_reported));
            perft_reported = nodes;
        }
        if (!move_exposes_king(m, checked)) {
            nodes++;
            perft(depth - 1);
        }
        unmake_move(m);
    }
    return 0;
}
