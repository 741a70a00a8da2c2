#include "eval/eval.h"
#include "movegen.h"

// Exchanges are worked out on the attack-byte summary of a square: count in
// bits 0-2, kind bits pawn 0x08, minor 0x10, rook 0x20, queen 0x40, king 0x80.

uint8_t least_attacker_value[256];
uint8_t next_attackers[256];
uint8_t swap_table[6][65536];

static void build_attacker_tables() {
    for (int b = 0; b < 256; b++) {
        int n = b & 7, kinds = b & 0xf8, k = __builtin_popcount(kinds);
        int lowest = kinds & -kinds;
        least_attacker_value[b] = lowest == 0x08 ? 1 : lowest == 0x10 ? 3 : lowest == 0x20 ? 5
                                : lowest == 0x40 ? 10 : lowest == 0x80 ? 100 : 10;
        int next;
        if (k == 0) next = n == 0 ? 0 : b - 1;
        else if (n <= k) next = (b & ~lowest) - 1 < 0 ? 0 : (b & ~lowest) - 1;
        else next = b - 1;
        next_attackers[b] = (uint8_t)next;
    }
    next_attackers[255] = 0;
}

int swap_gain(int x, int y, int v) {
    if ((x & 7) == 0) return 0;
    if ((y & 7) == 0) return v;
    int g = v - swap_gain(y, next_attackers[x], least_attacker_value[x]);
    return g > 0 ? g : 0;
}

void build_swap_table() {
    build_attacker_tables();
    for (int t = 0; t < 6; t++) {
        int m = see_value[t + 1];
        for (int i = 0; i < 65536; i++) swap_table[t][i] = (uint8_t)swap_gain(i >> 8, i & 255, m);
    }
}

int quicksee(int move) {
    int from = move_from(move), to = move_to(move), p = board[from];
    int atks = attack_ptr[p >> 3][to], defs = attack_ptr[(p >> 3) ^ 1][to];
    int captured = see_value[board[to]];
    // A queen-promotion push does not attack its own target: value it by what
    // stands there (nothing), as no exchange starts with it.
    if (atks == 0 || defs == 0) return captured;
    int own = (atks - 1) & ~attack_kind_bit[p & 7];
    return captured - swap_table[(p & 7) - 1][defs * 256 + own];
}
