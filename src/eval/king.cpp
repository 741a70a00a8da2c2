#include <array>
#include <cstddef>

#include "eval.h"
#include "movegen/movegen.h"
#include "position/words.h"

// Shelter value of what stands in front of a king, by the king's colour and
// the board value: own pawn 18, own knight 2, own bishop 6, anything else 0.
// Row 1 holds the halves (truncated) used for the second rank in front.
static constexpr auto shield_value = [] {
    std::array<std::array<std::array<int, 33>, 2>, 2> t{};
    for (int c = 0; c < 2; c++) {
        t[0][c][piece_of(PAWN, c)] = 18;
        t[0][c][piece_of(KNIGHT, c)] = 2;
        t[0][c][piece_of(BISHOP, c)] = 6;
        for (int v = 0; v < 33; v++) t[1][c][v] = t[0][c][v] / 2;
    }
    return t;
}();

// The enemy table around a king is read as words of three cells (the plain
// version, square by square, is in tests/eval_rules_test.cpp): the row
// below it (k - 17..k - 15), its own row (k - 1..k + 1, the king's cell
// masked out), the row above (k + 15..k + 17), and the row two ranks ahead
// of it (k +- 32, files f - 1..f + 1). The masks keep the on-board cells.
struct ring_masks {
    uint32_t below, level, above, ahead;
};
static constexpr auto ring_mask = [] {
    std::array<std::array<ring_masks, 128>, 2> t{};
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < 128; k++) {
            if (!square_is_ok(k)) continue;
            auto row = [k](int rank_step) {
                uint32_t m = 0;
                for (int j = -1; j <= 1; j++)
                    if (square_is_ok(k + 16 * rank_step + j)) m |= 0xffu << (8 * (j + 1));
                return m;
            };
            t[c][k] = {row(-1), row(0) & ~0xff00u, row(1), row(c == 0 ? 2 : -2)};
        }
    return t;
}();

// The ring word's bytes, as offsets from the king (below, above, level).
static constexpr int ring_offsets[8] = {-17, -16, -15, 15, 16, 17, -1, 1};

// One king's shelter and danger, the colour a constant.
template <int c, bool traced>
static inline void king_of() {
    constexpr int e = c ^ 1, forward = c == 0 ? 16 : -16;
    const ptrdiff_t k = king_square(c), f = k & 15;

    const uint8_t* front = board + k + forward;
    const auto& first = shield_value[0][c];
    const auto& second = shield_value[1][c];
    const int shelter = first[front[-1]] + first[front[0]] + first[front[1]] + second[front[forward - 1]] +
                        second[front[forward]] + second[front[forward + 1]];
    if constexpr (traced) {
        explain_part<true>(part_shelter, c, shelter, 0);
        for (int i = -1; i <= 1; i++) {
            explain_square<true>(part_shelter, c, (int)k + forward + i, first[front[i]], 0);
            explain_square<true>(part_shelter, c, (int)k + 2 * forward + i, second[front[forward + i]], 0);
        }
    }

    const uint8_t* enemy = attack_ptr[e];
    const ring_masks& m = ring_mask[c][k];
    const uint32_t below = three_cells(enemy + k - 17) & m.below, level = three_cells(enemy + k - 1) & m.level,
                   above = three_cells(enemy + k + 15) & m.above,
                   ahead = three_cells(enemy + k + 2 * forward - 1) & m.ahead;

    // each attacked neighbour adds its attacker count plus one: the eight
    // neighbours packed into one word (the level row's two cells, side by
    // side with the king's masked cell between them folded out, at the top)
    const uint64_t ring = below | (uint64_t)above << 24 | (uint64_t)(level | level >> 8) << 48;
    const uint64_t per_cell = (ring & bytes_of(atk_count)) + nonzero_bytes(ring);
    int d = king_square_danger[c][k] + byte_sum(per_cell);
    d += open_files_near[c][f];  // one for each pawnless file of the king's and its neighbours

    // the kinds seen on the neighbours and the three cells ahead
    uint64_t kinds = ring | ahead;
    kinds |= kinds >> 32;
    kinds |= kinds >> 16;
    kinds |= kinds >> 8;
    d += attack_kind_danger[kinds & 0xff];
    king_danger[c] = d;
    mg[c] += shelter - d * d;  // one store for both
    if constexpr (traced) {
        explanation.danger[c] = d;
        explain_piece<true>(part_king_square, c, (int)k, -d * king_square_danger[c][k], 0);
        explain_part<true>(part_king_attack, c, -d * byte_sum(per_cell), 0);
        for (int i = 0; i < 8; i++)
            explain_square<true>(part_king_attack, c, (int)k + ring_offsets[i], -d * (int)(per_cell >> 8 * i & 0xff),
                                 0);
        explain_part<true>(part_open_files, c, -d * open_files_near[c][f], 0);
        explain_part<true>(part_attacker_kinds, c, -d * attack_kind_danger[kinds & 0xff], 0);
    }
}

// middle game only: evaluate() calls it above the endgame material alone
void eval_king_safety() {
    king_of<0, false>();
    king_of<1, false>();
}

void eval_king_safety_explained() {
    king_of<0, true>();
    king_of<1, true>();
}
