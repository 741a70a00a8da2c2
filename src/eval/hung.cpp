#include <cstddef>

#include "eval.h"
#include "movegen/movegen.h"

// What a colour stands to lose at once: for each piece but the king, the
// exchange the enemy could start on its square, read from the swap table.
int hung_value(int colour) {
    const uint8_t* O = attack_ptr[colour];
    const uint8_t* E = attack_ptr[colour ^ 1];
    static constexpr int kinds[5] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
    static constexpr int slice[7] = {0, 0, 2, 2, 3, 4, 5};  // a knight reads the bishop's slice
    int total = 0;
    for (int kind : kinds)
        for (ptrdiff_t s = next_list[0xb0 | piece_of(kind, colour)]; s <= 127; s = next_list[s])
            total += swap_table[slice[kind]][O[s] + 256 * E[s]];
    return total * 100;
}
