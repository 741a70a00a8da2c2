#include <cstddef>

#include "eval.h"
#include "movegen/movegen.h"

// One kind's pieces: the exchange the enemy could start on each square, read
// from the swap table's slice of the kind's value (a knight reads the
// bishop's). The kind a constant, so that its slice sits at a fixed address.
template <int kind, bool traced>
static inline int hung_of_kind(const uint8_t* heads, const uint8_t* own, const uint8_t* enemy, int c) {
    constexpr int slice = kind == PAWN ? 0 : kind == KNIGHT || kind == BISHOP ? 2 : kind == ROOK ? 3 : 4;
    const uint8_t* const table = swap_table[slice];
    int total = 0;
    for (size_t s = heads[kind]; s <= 127; s = next_list[s]) {
        const int loss = table[own[s] + 256 * (size_t)enemy[s]];
        total += loss;
        explain_square<traced>(part_hung, c, (int)s, 100 * loss, 0);
    }
    return total;
}

// What a colour stands to lose at once: for each piece but the king, the
// exchange the enemy could start on its square.
template <bool traced>
static inline int hung_of(int c) {
    const uint8_t* own = attack_ptr[c];
    const uint8_t* enemy = attack_ptr[c ^ 1];
    const uint8_t* heads = next_list + (0xb0 | c << 3);  // the lists by kind
    return 100 *
           (hung_of_kind<QUEEN, traced>(heads, own, enemy, c) + hung_of_kind<ROOK, traced>(heads, own, enemy, c) +
            hung_of_kind<BISHOP, traced>(heads, own, enemy, c) + hung_of_kind<KNIGHT, traced>(heads, own, enemy, c) +
            hung_of_kind<PAWN, traced>(heads, own, enemy, c));
}

// out of line for the same reason as evaluate()
[[gnu::noinline]] int hung_value(int c) { return hung_of<false>(c); }
int hung_value_explained(int c) { return hung_of<true>(c); }
