#include "movegen/movegen.h"
#include "position.h"

static char move_text_buffer[6];

const char* move_text(int m) {
    int from = move_from(m), to = move_to(m);
    char* t = move_text_buffer;
    t[0] = (char)('a' + (from & 15));
    t[1] = (char)('1' + (from >> 4));
    t[2] = (char)('a' + (to & 15));
    t[3] = (char)('1' + (to >> 4));
    t[4] = (m & promo_queen) ? 'q' : (m & promo_rook) ? 'r' : (m & promo_bishop) ? 'b' : (m & promo_knight) ? 'n' : '\0';
    t[5] = '\0';
    return t;
}

int parse_move(const char* text) {
    for (int i = 0; i < 4; i++) {
        char lo = (i & 1) ? '1' : 'a', hi = (i & 1) ? '8' : 'h';
        if (text[i] < lo || text[i] > hi) return 0;  // also stops at a short text's terminator
    }
    int from = (text[0] - 'a') + 16 * (text[1] - '1');
    int to = (text[2] - 'a') + 16 * (text[3] - '1');
    int key = to | (from << 8);
    switch (text[4]) {
        case 'Q': case 'q': key |= promo_queen; break;
        case 'R': case 'r': key |= promo_rook; break;
        case 'B': case 'b': key |= promo_bishop; break;
        case 'N': case 'n': key |= promo_knight; break;
        default: break;
    }
    generate_moves();
    for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start; i++)
        if ((move_list[i].move & 0xfffff) == key) return move_list[i].move;
    return 0;
}
