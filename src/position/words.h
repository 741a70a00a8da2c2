// Cells read a word at a time: board cells and attack bytes as the
// generators' quick tests and the evaluation read them. Byte i of a word read
// at p is the cell at p + i. Each helper is checked below against its plain
// form for every byte value it can meet.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "position.h"

static_assert(std::endian::native == std::endian::little, "cells are read as little-endian words");

// b in every byte
inline constexpr uint64_t bytes_of(unsigned b) { return b * 0x0101010101010101ull; }

// sizeof(word) cells from p as one word, and back (any word: integers, vectors)
template <typename word>
inline word cells_at(const uint8_t* p) {
    word w;
    memcpy(&w, p, sizeof w);
    return w;
}
template <typename word>
inline void put_cells(uint8_t* p, word w) {
    memcpy(p, &w, sizeof w);
}
// p[0..2] in the low three bytes; p[3] comes along, for the caller's mask to drop
inline uint32_t three_cells(const uint8_t* p) { return cells_at<uint32_t>(p); }

// Per byte, 1 where it is 0 (zero_bytes) or where it is not (nonzero_bytes):
// bit 7 of (w & 0x7f) + 0x7f is set by any of the low seven bits, and no byte
// carries into the next.
inline constexpr uint64_t nonzero_bytes(uint64_t w) {
    constexpr uint64_t low7 = bytes_of(0x7f);
    return ((((w & low7) + low7) | w) >> 7) & bytes_of(1);
}
inline constexpr uint64_t zero_bytes(uint64_t w) {
    constexpr uint64_t low7 = bytes_of(0x7f);
    return (~(((w & low7) + low7) | w) >> 7) & bytes_of(1);
}
// The same for bytes of at most 128, a step shorter: adding 0x7f sets bit 7
// of any but 0 and carries from none.
inline constexpr uint64_t zero_small_bytes(uint64_t w) { return (~(w + bytes_of(0x7f)) >> 7) & bytes_of(1); }

// The sum of the bytes, at most 255: the multiply gathers the running sums
// into the top byte, and none of them carries.
inline constexpr int byte_sum(uint64_t w) { return (int)((w * bytes_of(1)) >> 56); }

// Per byte, its number of set bits.
inline constexpr uint64_t bit_counts(uint64_t w) {
    w -= (w >> 1) & bytes_of(0x55);
    w = (w & bytes_of(0x33)) + ((w >> 2) & bytes_of(0x33));
    return (w + (w >> 4)) & bytes_of(0x0f);
}

// Per byte (each at most 127), 0xff where it is k or more (k at most 128).
inline constexpr uint64_t at_least(uint64_t w, unsigned k) {
    return (((w + bytes_of(128 - k)) & bytes_of(0x80)) >> 7) * 0xff;
}

// Five for each set bit of a word that has bit 3 alone in each of its four
// bytes: the multiply adds the four into bits 27-31 (each product of 0x08
// in byte i and 5 in byte j lands below them unless i + j is 3).
inline constexpr int five_per_bit(uint32_t bits) { return (int)((bits * 0x05050505u) >> 27); }

// ---- enemy cells, for the side c ----
// A cell holds a piece, empty or off_board: black pieces alone have bit 3,
// and white ones alone are below 8 (8 or more, plus 0x78, sets bit 7; no
// cell value carries into the next byte).
template <int c>
inline constexpr unsigned enemy_bit = c == 0 ? 0x08 : 0x80;  // in each byte of enemy_cells
template <int c, typename word>
inline constexpr word enemy_cells(word w) {
    constexpr word ones = (word)bytes_of(1);
    if constexpr (c == 0) return w & (word)(ones * 0x08);
    else return ~(w + (word)(ones * 0x78)) & (word)(ones * 0x80);
}
// The same test on one cell.
template <int c>
inline constexpr bool holds_enemy(int v) {
    return c == 0 ? (v & 0x08) != 0 : v < 8;
}

// ---- the checks ----
namespace words_check {

// Byte values a and b in turn, a in byte 0; every byte of a word is tested at
// once beside two others that differ from it.
inline constexpr uint64_t alternating(unsigned a, unsigned b) {
    return (bytes_of(a) & 0x00ff00ff00ff00ffull) | (bytes_of(b) & 0xff00ff00ff00ff00ull);
}
// f on words against g on each byte, for every byte value beside each of others
template <typename F, typename G>
constexpr bool bytewise(F f, G g, unsigned limit, const unsigned (&others)[4]) {
    for (unsigned v = 0; v <= limit; v++)
        for (unsigned u : others)
            if (f(alternating(v, u)) != alternating(g(v), g(u)) || f(alternating(u, v)) != alternating(g(u), g(v)))
                return false;
    return true;
}
// the plain forms, per byte
inline constexpr auto one_if_zero = [](unsigned v) { return v == 0 ? 1u : 0u; };
inline constexpr auto one_if_nonzero = [](unsigned v) { return v != 0 ? 1u : 0u; };
inline constexpr auto bits_set = [](unsigned v) { return (unsigned)std::popcount(v); };
inline constexpr unsigned some_bytes[4] = {0x00, 0x01, 0x7f, 0xff}, small_bytes[4] = {0x00, 0x01, 0x7f, 0x80};
static_assert(bytewise(nonzero_bytes, one_if_nonzero, 255, some_bytes));
static_assert(bytewise(zero_bytes, one_if_zero, 255, some_bytes));
static_assert(bytewise(zero_small_bytes, one_if_zero, 128, small_bytes));
static_assert(bytewise(bit_counts, bits_set, 255, some_bytes));
static_assert([] {
    for (unsigned k : {0, 1, 2, 3, 8, 64, 127, 128})
        if (!bytewise([k](uint64_t w) { return at_least(w, k); }, [k](unsigned v) { return v >= k ? 0xffu : 0u; }, 127,
                      {0x00, 0x01, 0x40, 0x7f}))
            return false;
    return true;
}());
static_assert([] {
    for (unsigned v = 0; v < 256; v++)
        for (int i = 0; i < 8; i++)
            for (int j = i; j < 8; j++) {  // v and 255 - v in two bytes, or v alone
                const uint64_t w = (uint64_t)v << (8 * i) | (i == j ? 0 : (uint64_t)(255 - v) << (8 * j));
                if (byte_sum(w) != (i == j ? (int)v : 255)) return false;
            }
    return true;
}());
static_assert([] {
    for (unsigned m = 0; m < 16; m++) {
        uint32_t bits = 0;
        for (int i = 0; i < 4; i++)
            if (m >> i & 1) bits |= 0x08u << (8 * i);
        if (five_per_bit(bits) != 5 * std::popcount(m)) return false;
    }
    return true;
}());

// The byte values a cell can hold, of all 256: the twelve piece codes,
// empty and off_board.
inline constexpr auto cell_values = [] {
    std::array<int, 14> t{};
    int n = 0;
    for (int v = 0; v < 256; v++)
        if (v == empty || v == off_board || (v >= white_pawn && v <= black_king && (v & 7) >= PAWN && (v & 7) <= KING))
            t[n++] = v;
    return t;
}();
// The enemy tests against the colour test, for every cell value, in each
// byte of a word beside every other cell value.
template <int c>
constexpr bool enemy_tests_ok() {
    for (int v : cell_values) {
        if (holds_enemy<c>(v) != of_colour(v, c ^ 1)) return false;
        for (int u : cell_values) {
            const unsigned mark = enemy_bit<c>;
            if (enemy_cells<c>(alternating(v, u)) !=
                alternating(holds_enemy<c>(v) ? mark : 0, holds_enemy<c>(u) ? mark : 0))
                return false;
        }
    }
    return true;
}
static_assert(enemy_tests_ok<0>() && enemy_tests_ok<1>());

}  // namespace words_check
