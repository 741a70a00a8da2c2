#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "eval.h"
#include "movegen/movegen.h"
#include "position/words.h"

int passed_pawn_value(int c, int s) {
    const int a = passed_bonus[relative_rank[c][s]], forward = c == 0 ? 16 : -16;
    const int own_pawn = piece_of(PAWN, c);

    int v = board[s + forward] == empty ? a : a / 2;
    const int support[2][4] = {{-15, -17, 1, -1}, {15, 17, 1, -1}};
    for (int d : support[c])
        if (board[s + d] == own_pawn) v += 2 * a;

    int t = s - forward;
    while (board[t] == empty) t -= forward;
    if ((board[t] & 7) == ROOK) v += (board[t] >> 3) == c ? 20 : -20;

    if (ply_info[ply].material >= endgame_material) return v;
    v += (a * king_distance[abs(s - king_square(c ^ 1))]) / 10 - (a * king_distance[abs(s - king_square(c))]) / 10;
    return v;
}

// What the pawn term takes from the pawns and the kings' wings alone is kept
// in a small cache keyed by the pawns' keys; the passed pawns' values (which
// read the rest of the board) are done afresh.
struct pawn_entry {
    uint64_t key;
    int32_t mg[2], eg[2];
    // the pawns' entries in the attack tables, the eight cells of a rank to a
    // word: white's ranks 2-8, then black's 1-7 (the other rank of each colour
    // is never attacked by its pawns)
    uint64_t attacks[14];
    int8_t file_pawns[2][10];
    int8_t back_pawn_rank[2][10];
    uint8_t open_files[2][8];
    uint8_t pawns[2];
    uint8_t passed_count[2];
    uint8_t passed[2][16];
};
static constexpr int pawn_cache_size = 4096;
static pawn_entry pawn_cache[pawn_cache_size];
static bool pawn_cache_written;  // an entry was written since the last clear

// Static storage starts cleared: a clear before the first write touches no page.
void pawn_cache_clear() {
    if (!pawn_cache_written) return;
    memset(pawn_cache, 0, sizeof pawn_cache);
    pawn_cache_written = false;
}

// By the files of a rank's pawns: the attack entries they make on the next
// rank, a little-endian word of the eight cells (a cell attacked once holds
// 9, twice 10).
static constexpr auto pawn_attack_row = [] {
    std::array<uint64_t, 256> t{};
    for (int m = 0; m < 256; m++)
        for (int f = 0; f < 8; f++) {
            const int from_a = f > 0 && (m >> (f - 1)) & 1, from_h = f < 7 && (m >> (f + 1)) & 1;
            if (from_a || from_h) t[m] |= (uint64_t)(atk_pawn + from_a + from_h) << (8 * f);
        }
    return t;
}();

// Pawn sets as words of eight bytes: by file (byte f holds the ranks, bit rk)
// or by rank (byte rk holds the files). Shifts, fills and sums act within bytes.
// The rules they stand for, pawn by pawn, are written out in
// tests/pawn_rules_test.cpp, which compares the two.
static constexpr auto rank_bit = [] {  // by square: bit 8 * rank + file
    std::array<uint64_t, 128> t{};
    for (int s = 0; s < 128; s++)
        if (square_is_ok(s)) t[s] = uint64_t{1} << ((s >> 4) * 8 + (s & 7));
    return t;
}();
static constexpr auto file_bit = [] {  // by square: bit 8 * file + rank
    std::array<uint64_t, 128> t{};
    for (int s = 0; s < 128; s++)
        if (square_is_ok(s)) t[s] = uint64_t{1} << ((s & 7) * 8 + (s >> 4));
    return t;
}();
static inline uint64_t fill_up(uint64_t x) {  // by file: ranks at or above a pawn
    x |= (x << 1) & bytes_of(0xfe);
    x |= (x << 2) & bytes_of(0xfc);
    return x | ((x << 4) & bytes_of(0xf0));
}
static inline uint64_t fill_down(uint64_t x) {  // by file: ranks at or below a pawn
    x |= (x >> 1) & bytes_of(0x7f);
    x |= (x >> 2) & bytes_of(0x3f);
    return x | ((x >> 4) & bytes_of(0x0f));
}
// By file: the files on either side of each file (the guard files beyond the
// edges hold `guard`), or both of them and the file itself.
static inline uint64_t neighbours(uint64_t x, unsigned guard) {
    return (x << 8 | guard) | (x >> 8 | (uint64_t)guard << 56);
}
static inline uint64_t with_neighbours(uint64_t x, unsigned guard) { return x | neighbours(x, guard); }

// The squares of a set of pawns by file (bit 8 * file + rank).
template <bool traced>
static inline void explain_pawns(int part, int c, uint64_t by_file, int mg_add, int eg_add) {
    for (; by_file; by_file &= by_file - 1) {
        const int i = std::countr_zero(by_file);
        explain_square<traced>(part, c, 16 * (i & 7) + (i >> 3), mg_add, eg_add);
    }
}

// out of line: a cache miss is rare, and inlined it crowds the hit path's registers
template <bool traced>
[[gnu::noinline]] static void pawn_structure(pawn_entry& e, const pawn_value_table* const table[2]) {
    uint64_t by_rank[2], by_file[2];
    for (int c = 0; c < 2; c++) {
        uint64_t values = 0, ranks = 0, files = 0;
        for (ptrdiff_t s = next_list[0xb0 | piece_of(PAWN, c)]; s <= 127; s = next_list[s]) {
            const uint64_t v = (*table[c])[c][s];
            values += v;
            ranks |= rank_bit[s];
            files |= file_bit[s];
            explain_piece<traced>(part_pawn_material, c, (int)s, 90, 100);
            explain_piece<traced>(part_pawn_square, c, (int)s, (int32_t)(uint32_t)v - 90, (int32_t)(v >> 32) - 100);
        }
        e.mg[c] = (int32_t)(uint32_t)values;
        e.eg[c] = (int32_t)(values >> 32);
        by_rank[c] = ranks;
        by_file[c] = files;
    }
    // by file, the ranks at or above white's rearmost pawn and at or below
    // black's, with white's two last ranks and black's two first
    const uint64_t white_up = fill_up(by_file[0]) | bytes_of(0xc0), black_down = fill_down(by_file[1]) | bytes_of(0x03);

    // The rearmost pawn's rank of each file: white's lowest (8 less the ranks
    // at or above it), 6 at most and 6 on a file without; black's highest (the
    // ranks at or below it, less one), 1 at least and 1 on a file without.
    // The last two ranks in the fills give the ceiling and the floor.
    const uint64_t back[2] = {bytes_of(8) - bit_counts(white_up), bit_counts(black_down) - bytes_of(1)};
    for (int c = 0; c < 2; c++) {
        const uint64_t counts = bit_counts(by_file[c]);
        e.pawns[c] = (uint8_t)byte_sum(counts);
        e.file_pawns[c][0] = e.file_pawns[c][9] = 0;
        memcpy(&e.file_pawns[c][1], &counts, 8);
        e.back_pawn_rank[c][0] = e.back_pawn_rank[c][9] = c == 0 ? 6 : 1;
        memcpy(&e.back_pawn_rank[c][1], &back[c], 8);
        // by file: how many of it and its neighbours hold no pawn of the
        // colour (counts are 8 at most; the guard files beyond the edges count)
        const uint64_t open = zero_small_bytes(counts);
        const uint64_t open_near = open + (open << 8 | 1) + (open >> 8 | uint64_t{1} << 56);
        memcpy(e.open_files[c], &open_near, 8);
        // doubled: every pawn of a file with two or more
        const int doubled = byte_sum(counts & at_least(counts, 2));
        e.mg[c] -= 4 * doubled;
        e.eg[c] -= 7 * doubled;
        explain_part<traced>(part_doubled, c, -4 * doubled, -7 * doubled);
        explain_pawns<traced>(part_doubled, c, by_file[c] & at_least(counts, 2), -4, -7);
    }

    // Unsupported: behind the rearmost pawns of both neighbouring files (for
    // white a rank below both back_pawn_rank values, for black above): not in
    // the neighbours of the fills. Passed: not behind the enemy's rearmost
    // on its own file or either neighbour (white: rank >= black's back_pawn_rank
    // on all three; black: <= white's), so blocked where an enemy pawn stands
    // further up the file (white; black: further down) and on its own first
    // rank (from back_pawn_rank's floor of 1 for black, ceiling of 6 for white).
    const uint64_t unsupported[2] = {by_file[0] & ~neighbours(white_up, 0xc0),
                                     by_file[1] & ~neighbours(black_down, 0x03)};
    const uint64_t blocked[2] = {with_neighbours(((black_down >> 1) & bytes_of(0x7f)) | bytes_of(0x01), 0x01),
                                 with_neighbours(((white_up << 1) & bytes_of(0xfe)) | bytes_of(0x80), 0x80)};
    for (int c = 0; c < 2; c++) {
        const int n = byte_sum(bit_counts(unsupported[c]));
        e.mg[c] -= 7 * n;
        e.eg[c] -= 14 * n;
        explain_part<traced>(part_unsupported, c, -7 * n, -14 * n);
        explain_pawns<traced>(part_unsupported, c, unsupported[c], -7, -14);
        e.passed_count[c] = 0;
        for (uint64_t p = by_file[c] & ~blocked[c]; p && e.passed_count[c] < 16; p &= p - 1) {
            const int i = std::countr_zero(p);  // 8 * file + rank
            e.passed[c][e.passed_count[c]++] = (uint8_t)(16 * (i & 7) + (i >> 3));
        }
    }

    // The attack entries rank by rank from the pawns one rank behind: below
    // for white (its first rank up to the seventh), above for black.
    for (int rk = 0; rk < 7; rk++) {
        e.attacks[rk] = pawn_attack_row[(by_rank[0] >> (8 * rk)) & 0xff];
        e.attacks[7 + rk] = pawn_attack_row[(by_rank[1] >> (8 * (rk + 1))) & 0xff];
    }
}

// out of line: few positions have passed pawns, and inlined their loop
// crowded the common path's registers
template <bool traced>
[[gnu::noinline]] static void add_passed_pawns(const pawn_entry& e) {
    for (int c = 0; c < 2; c++)
        for (int i = 0; i < e.passed_count[c]; i++) {
            const int v = passed_pawn_value(c, e.passed[c][i]);
            mg[c] += v / 2;
            eg[c] += v;
            explain_piece<traced>(part_passed, c, e.passed[c][i], v / 2, v);
        }
}

// The middle-game tables by the kings' wings (king side f..h, queen side
// a..d): 1 for white's king on the king side and black's on the queen side, 2
// for the reverse, 0 otherwise.
static constexpr auto wings_of = [] {
    std::array<std::array<uint8_t, 8>, 8> t{};  // by white's king file, black's
    for (int w = 0; w < 8; w++)
        for (int b = 0; b < 8; b++) t[w][b] = w >= 5 && b <= 3 ? 1 : w <= 3 && b >= 5 ? 2 : 0;
    return t;
}();
static constexpr const pawn_value_table* wing_tables[3][2] = {{&pawn_values_default, &pawn_values_default},
                                                              {&pawn_values_ks, &pawn_values_qs},
                                                              {&pawn_values_qs, &pawn_values_ks}};

static inline int kings_wings() { return wings_of[king_square(0) & 7][king_square(1) & 7]; }

// The pawn term from its entry, however it was found.
template <bool traced>
static inline void pawn_term(const pawn_entry& e) {
    ply_record& r = ply_info[ply];
    // the pawn term comes first: the pawns' entries are the whole of both
    // tables so far, and the file data and accumulators start from the entry
    // (each row is written whole, its off-board half cleared: one 16-byte store)
    using row = uint64_t __attribute__((vector_size(16)));
    uint8_t* const white = attack_ptr[0];
    uint8_t* const black = attack_ptr[1];
    const row none = {0, 0};
    put_cells(white, none);
    for (int rk = 0; rk < 7; rk++) {
        put_cells(white + 16 * (rk + 1), row{e.attacks[rk], 0});
        put_cells(black + 16 * rk, row{e.attacks[7 + rk], 0});
    }
    put_cells(black + 16 * 7, none);
    memcpy(file_pawns, e.file_pawns, sizeof file_pawns);
    memcpy(open_files_near, e.open_files, sizeof open_files_near);
    memcpy(back_pawn_rank, e.back_pawn_rank, sizeof back_pawn_rank);
    for (int c = 0; c < 2; c++) {
        mg[c] = e.mg[c];
        eg[c] = e.eg[c];
        r.pawns[c] = e.pawns[c];
    }
    if (e.passed_count[0] + e.passed_count[1] != 0) add_passed_pawns<traced>(e);
}

void eval_pawns() {
    const int wings = kings_wings();
    const uint64_t key = pawn_key ^ piece_keys[wings];  // row 0 of the keys belongs to no piece

    pawn_entry& e = pawn_cache[key % pawn_cache_size];
    if (e.key != key) {
        pawn_structure<false>(e, wing_tables[wings]);
        e.key = key;
        pawn_cache_written = true;
    }
    pawn_term<false>(e);
}

// Worked out afresh, so that every figure is seen as it is made; the cache
// stays as it was.
void eval_pawns_explained() {
    pawn_entry e{};
    pawn_structure<true>(e, wing_tables[kings_wings()]);
    pawn_term<true>(e);
}
