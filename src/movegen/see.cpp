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
        int n = b & 7, kinds = b & 0xf8, kind_count = __builtin_popcount(kinds);
        int lowest = kinds & -kinds;
        least_attacker_value[b] = lowest == 0x08   ? 1
                                  : lowest == 0x10 ? 3
                                  : lowest == 0x20 ? 5
                                  : lowest == 0x40 ? 10
                                  : lowest == 0x80 ? 100
                                                   : 10;
        int next;
        if (kind_count == 0) next = n == 0 ? 0 : b - 1;
        else if (n <= kind_count) next = (b & ~lowest) - 1 < 0 ? 0 : (b & ~lowest) - 1;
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

// Fills the table as swap_gain would, bottom-up. An entry for bytes (hi, lo)
// is the target's value less what the capture it starts hands back: with no
// capturer left on the other side (lo's count 0) nothing, else the entry
// (lo, next_attackers[hi]) for a target of hi's least value, whose two counts
// add up to one less. That second figure, the same for every target, is built
// first for all bytes in the king's slice, each by the same rule from one of
// the smaller sum; the slices are then a saturating subtraction row by row,
// the king's last, in place.
void build_swap_table() {
    build_attacker_tables();
    uint8_t* const after = swap_table[5];
    for (int sum = 1; sum <= 14; sum++)
        for (int chi = 1; chi <= 7; chi++) {  // no capturer left (count 0): gain 0, as the table starts
            const int clo = sum - chi;
            if (clo < 0 || clo > 7) continue;
            for (int hk = 0; hk < 32; hk++) {
                const int hi = hk << 3 | chi, v = least_attacker_value[hi];
                const uint8_t* reply = after + next_attackers[hi] + clo * 256;  // (lo, next) for lo = lk << 3 | clo
                uint8_t* out = after + hi * 256 + clo;
                for (int lk = 0; lk < 32; lk++) {
                    const int g = clo == 0 ? 0 : v - reply[lk * 2048];  // no defender: the target is won
                    out[lk * 8] = (uint8_t)(g > 0 ? g : 0);
                }
            }
        }
    for (int target = 0; target < 6; target++) {
        const uint8_t v = (uint8_t)see_value[target + 1];
        for (int hi = 0; hi < 256; hi++) {
            uint8_t* row = swap_table[target] + hi * 256;
            const uint8_t* back = after + hi * 256;
            if ((hi & 7) == 0) memset(row, 0, 256);
            else
                for (int lo = 0; lo < 256; lo++) row[lo] = (uint8_t)(back[lo] < v ? v - back[lo] : 0);
        }
    }
}

// what of the capturer's side is left to recapture once the piece of kind k has taken
static constexpr std::array<unsigned, 8> others_mask = [] {
    std::array<unsigned, 8> m{};
    for (int k = 0; k < 7; k++) m[k] = ~(unsigned)attack_kind_bit[k] & 0xff;
    return m;
}();

int quicksee(int move) {
    const unsigned from = (unsigned)move_from(move), to = (unsigned)move_to(move), p = board[from], c = p >> 3;
    const unsigned atks = attack_ptr[c][to], defs = attack_ptr[c ^ 1][to];
    const int captured = see_value[board[to]];
    // A queen-promotion push does not attack its own target: value it by what
    // stands there (nothing), as no exchange starts with it.
    if (atks == 0 || defs == 0) return captured;
    const unsigned own = (atks - 1) & others_mask[p & 7];
    return captured - swap_table[(p & 7) - 1][defs * 256 + own];
}
