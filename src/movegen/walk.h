// The generators' shared walk: a piece's steps and rays in the order of its
// direction list, the moves each generator keeps, the pawns' quick path.
// Included by the three generators alone.
#pragma once

#include <iterator>
#include <type_traits>
#include <utility>

#include "movegen.h"
#include "position/words.h"

// Threads a move list through f(out, std::integral_constant<int, d>{}) for
// each d of a direction list in its order, so that every step is a constant
// and the walks unroll.
template <const auto& dirs, typename F, size_t... i>
inline move_entry* each_dir_of(move_entry* out, F f, std::index_sequence<i...>) {
    ((out = f(out, std::integral_constant<int, dirs[i]>{})), ...);
    return out;
}
template <const auto& dirs, typename F>
inline move_entry* each_dir(move_entry* out, F f) {
    return each_dir_of<dirs>(out, f, std::make_index_sequence<std::size(dirs) - 1>{});  // the closing 0 left out
}

inline int square_at(const uint8_t* cell) { return (int)(cell - board); }

// What a generator lists of a piece's moves: quiet ones or not, the flag
// its captures add to the head (the from-square in place, and the flags the
// generator put there), and the target squares it keeps.
struct any_square {
    constexpr bool operator()(int) const { return true; }
};
template <bool with_quiets, int capture_flag, typename Keep = any_square>
struct move_targets {
    static constexpr bool quiets = with_quiets;
    Keep keep;
    move_entry* quiet(move_entry* out, int head, int to) const {
        if (keep(to)) (out++)->move = head | to;
        return out;
    }
    move_entry* capture(move_entry* out, int head, int to) const {
        if (keep(to)) (out++)->move = head | to | capture_flag;
        return out;
    }
};

// The moves of a piece of colour c from `from` along direction d, a step or
// a ray up to its first piece, as `targets` lists them.
template <int c, int d, bool slides, typename T>
inline move_entry* walk_dir(move_entry* out, const uint8_t* from, int head, const T& targets) {
    const uint8_t* t = from + d;
    if constexpr (slides) {
        for (; *t == empty; t += d)
            if constexpr (T::quiets) out = targets.quiet(out, head, square_at(t));
    } else if constexpr (T::quiets) {
        // (from + d, not t: the full generator keeps t out of a register)
        if (*t == empty) return targets.quiet(out, head, square_at(from) + d);
    }
    return holds_enemy<c>(*t) ? targets.capture(out, head, square_at(t)) : out;
}
// A piece's steps, or its rays, in the order of a direction list (queen_dirs:
// the rook's, then the bishop's).
template <int c, const auto& dirs, typename T>
inline move_entry* piece_steps(move_entry* out, const uint8_t* from, int head, const T& targets) {
    return each_dir<dirs>(
        out, [=](move_entry* o, auto d) { return walk_dir<c, decltype(d)::value, false>(o, from, head, targets); });
}
template <int c, const auto& dirs, typename T>
inline move_entry* piece_rays(move_entry* out, const uint8_t* from, int head, const T& targets) {
    return each_dir<dirs>(
        out, [=](move_entry* o, auto d) { return walk_dir<c, decltype(d)::value, true>(o, from, head, targets); });
}

// A pawn's move onto its last rank as its four promotions, the queen first.
inline move_entry* add_promotions(move_entry* out, int m) {
    (out++)->move = m | promo_queen;
    (out++)->move = m | promo_knight;
    (out++)->move = m | promo_rook;
    (out++)->move = m | promo_bishop;
    return out;
}

// ---- pawns ----
// the two cells a pawn of c takes on: bytes 0 and 2 of one word
template <int c>
inline bool pawn_may_capture(const uint8_t* cell) {
    static_assert(pawn_dirs[c][1] - pawn_dirs[c][0] == 2);
    return (enemy_cells<c>(cells_at<uint32_t>(cell + pawn_dirs[c][0])) & (0x00ff00ffu * enemy_bit<c>)) != 0;
}

// The captures of a pawn short of its seventh rank: most have nothing to
// take, which one read of a word shows.
template <int c>
inline move_entry* add_pawn_takes(move_entry* out, unsigned from, const uint8_t* cell) {
    if (pawn_may_capture<c>(cell)) {
        const int head = (int)(from << 8) | move_pawn | move_capture;
        if (holds_enemy<c>(cell[pawn_dirs[c][0]])) (out++)->move = head | ((int)from + pawn_dirs[c][0]);
        if (holds_enemy<c>(cell[pawn_dirs[c][1]])) (out++)->move = head | ((int)from + pawn_dirs[c][1]);
    }
    return out;
}

// Pawns of colour c in list order. With an e.p. square each goes to
// full(out, from); without one, a pawn short of its seventh rank has neither
// a promotion nor an e.p. capture, and goes to quick(out, from, cell).
template <int c, typename Full, typename Quick>
inline move_entry* each_pawn(move_entry* out, Full full, Quick quick) {
    const unsigned first = next_list[0xb0 | piece_of(PAWN, c)];
    if (enpassant != no_ep_square) {
        for (unsigned from = first; from <= 127; from = next_list[from]) out = full(out, from);
        return out;
    }
    for (unsigned from = first; from <= 127; from = next_list[from]) {
        const uint8_t* cell = board + from;
        if (on_or_past_rank<c>(from, seventh_rank)) out = full(out, from);
        else out = quick(out, from, cell);
    }
    return out;
}
