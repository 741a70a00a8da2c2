#include "position.h"

position_t position;
int ply;
std::array<ply_record, max_plies> ply_info;
std::array<move_entry, move_list_size + move_list_slack> move_list;
std::array<history_entry, game_history_size> game_history;

void reset_position_layer() {
    ply = 0;
    ply_info = {};
    move_list = {};
    game_history = {};
}

bool position_is_ok(uint64_t key_drift) {
    int counted[16] = {};
    for (int s = -64; s < 192; s++) {
        int v = board[s];
        if (!square_is_ok(s)) {
            if (v != off_board) return false;
            continue;
        }
        if (v == empty) {
            if (next_list[s] != 0 || prev_list[s] != 0) return false;
            continue;
        }
        if (v < 1 || v > 14 || (v & 7) == 0 || (v & 7) == 7) return false;
        counted[v]++;
    }
    for (int p = 1; p <= 14; p++) {
        if ((p & 7) == 0 || (p & 7) == 7) continue;
        int h = 0xb0 | p, prev = h, n = 0;
        for (int s = next_list[h]; s <= 127; s = next_list[s]) {
            // Matching prev_list to the square just left makes a looped list fail instead of
            // running on.
            if (board[s] != p || prev_list[s] != prev || ++n > 64) return false;
            prev = s;
        }
        if (n != counted[p]) return false;
    }
    if (xside != (side ^ 1)) return false;
    return (hash_key ^ key_drift) == compute_key() && pawn_key == compute_pawn_key();
}
