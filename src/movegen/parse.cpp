#include "movegen.h"

// Move text and playability need the generator and the attack test, so they
// live here rather than beside the position they read.

int parse_move(const char* text) {
    for (int i = 0; i < 4; i++) {
        char lo = (i & 1) ? '1' : 'a', hi = (i & 1) ? '8' : 'h';
        if (text[i] < lo || text[i] > hi) return 0;  // also stops at a short text's terminator
    }
    int from = (text[0] - 'a') + 16 * (text[1] - '1');
    int to = (text[2] - 'a') + 16 * (text[3] - '1');
    int key = to | (from << 8);
    switch (text[4]) {
        // clang-format off
        case 'Q': case 'q': key |= promo_queen; break;
        case 'R': case 'r': key |= promo_rook; break;
        case 'B': case 'b': key |= promo_bishop; break;
        case 'N': case 'n': key |= promo_knight; break;
        // clang-format on
        default: break;
    }
    generate_moves();
    for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start; i++)
        if ((move_list[i].move & 0xfffff) == key) return move_list[i].move;
    return 0;
}

const char* position_unplayable() {
    for (int c = 0; c < 2; c++) {
        int k = king_square(c);
        if (k > 127 || next_list[k] <= 127) return "needs exactly one king of each colour";
        int n = 0;
        for (int kind = PAWN; kind <= KING; kind++)
            for (int s = next_list[0xb0 | piece_of(kind, c)]; s <= 127; s = next_list[s]) n++;
        if (n > 16) return "more than sixteen pieces of one colour";
    }
    if (in_check(xside)) return "the side not to move is in check";
    return nullptr;
}
