#include <cstring>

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
        least_attacker_value[b] = lowest == 0x08   ? 1
                                  : lowest == 0x10 ? 3
                                  : lowest == 0x20 ? 5
                                  : lowest == 0x40 ? 10
                                  : lowest == 0x80 ? 100
                                                   : 10;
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

// Fills the table as swap_gain would, but bottom-up: an entry for bytes
// (hi, lo) reads only the entry (lo, next_attackers[hi]) of the slice of
// the capturer's value, whose two counts add up to one less. That entry
// is the same for every target value, so it is read once for all five.
void build_swap_table() {
    build_attacker_tables();
    auto slice_of_value = [](int v) { return v == 1 ? 0 : v == 3 ? 1 : v == 5 ? 3 : v == 10 ? 4 : 5; };
    static constexpr int slices[5] = {0, 1, 3, 4, 5};  // values 1, 3, 5, 10, 100; slice 2 copies 1
    for (int sum = 0; sum <= 14; sum++)
        for (int chi = 1; chi <= 7; chi++) {  // no capturer left (count 0): gain 0, as the table starts
            int clo = sum - chi;
            if (clo < 0 || clo > 7) continue;
            for (int hk = 0; hk < 32; hk++) {
                const int hi = hk << 3 | chi;
                const uint8_t* reply = swap_table[slice_of_value(least_attacker_value[hi])] + next_attackers[hi];
                for (int lk = 0; lk < 32; lk++) {
                    const int lo = lk << 3 | clo, i = hi * 256 + lo;
                    const int after = clo == 0 ? 0 : reply[lo * 256];  // no defender: the target is won
                    for (int t : slices) {
                        const int g = see_value[t + 1] - after;
                        swap_table[t][i] = (uint8_t)(g > 0 ? g : 0);
                    }
                }
            }
        }
    memcpy(swap_table[2], swap_table[1], sizeof swap_table[1]);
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
