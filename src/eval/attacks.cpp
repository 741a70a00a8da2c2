#include <array>
#include <bit>
#include <cstddef>

#include "eval.h"
#include "movegen/movegen.h"
#include "position/words.h"

// The piece term: material, tables, mobility, outposts, rook files and the
// seventh rank, bishop pair, king square; the mobility walk also enters every
// non-pawn attack (direct attacks only: a ray stops at its first piece).

// an attack byte holds the attacker kinds as flags and their count below them;
// a ray enters a cell as two changes in place, the or and the add (the empty
// asm between them keeps the compiler from joining them into a load, two
// operations and a store: one instruction more a cell)
template <int flag>
static inline void enter(uint8_t* cell) {
    *cell |= (uint8_t)flag;
    asm("" : "+m"(*cell));
    *cell += 1;
}

// The same entry on the cells of the eight bytes at from + at picked by
// `lanes` (0xff bytes), added byte by byte so that no cell carries into the
// next; the other bytes go back as they were (the margins hold the overhang).
// The tables against a plain walk, entry by entry: tests/eval_test.cpp.
using cells8 = uint8_t __attribute__((vector_size(8)));
template <int at>
static inline void enter_lanes(uint8_t* from, uint64_t lanes, int flag) {
    const cells8 m = std::bit_cast<cells8>(lanes);
    put_cells(from + at, (cells_at<cells8>(from + at) | (m & (uint8_t)flag)) + (m & 1));
}
// the first rank of colour c: nothing below it for white, above for black
template <int c>
static inline bool on_first_rank(ptrdiff_t s) {
    return c == 0 ? s <= h1 : s >= a8;
}
// a knight's eight targets as four words, each holding a pair: s + 14 and
// s + 18, s + 31 and s + 33, and the same below
static inline void enter_knight(uint8_t* table, ptrdiff_t s) {
    constexpr uint64_t bytes_0_4 = 0x000000ff000000ffull, bytes_0_2 = 0x00ff00ffu;
    static_assert(knight_dirs[3] - knight_dirs[0] == 4 && knight_dirs[2] - knight_dirs[1] == 2);
    static_assert(knight_dirs[4] - knight_dirs[7] == 4 && knight_dirs[5] - knight_dirs[6] == 2);
    enter_lanes<knight_dirs[0]>(table + s, bytes_0_4, atk_minor);
    enter_lanes<knight_dirs[1]>(table + s, bytes_0_2, atk_minor);
    enter_lanes<knight_dirs[7]>(table + s, bytes_0_4, atk_minor);
    enter_lanes<knight_dirs[6]>(table + s, bytes_0_2, atk_minor);
}
// a king's eight neighbours as three rows of three cells, its own masked
// out; on its first rank the row behind it is off the board and skipped
template <int c>
static inline void enter_king(uint8_t* table, ptrdiff_t k) {
    const bool home = on_first_rank<c>(k);
    if (c == 1 || !home) enter_lanes<-17>(table + k, 0x00ffffffu, atk_king);
    enter_lanes<-1>(table + k, 0x00ff00ffu, atk_king);
    if (c == 0 || !home) enter_lanes<15>(table + k, 0x00ffffffu, atk_king);
}

// Enters a kind along one ray and returns the stopping cell's place in the
// table; the board and the table are walked by one pointer, the board's
// cell at gap (board - table) from the table's.
template <int d, int flag>
static inline const uint8_t* walk_ray(uint8_t* table, ptrdiff_t gap, ptrdiff_t s) {
    uint8_t* a = table + s + d;
    for (; a[gap] == empty; a += d) enter<flag>(a);
    enter<flag>(a);
    return a;
}

// The stopping cell's offset from the piece, d times the cells entered.
template <int d, int flag>
static inline ptrdiff_t ray_reach(uint8_t* table, ptrdiff_t gap, ptrdiff_t s) {
    return walk_ray<d, flag>(table, gap, s) - (table + s);
}

// The rays in the order of bishop_dirs, rook_dirs and queen_dirs; the result
// is the number of empty squares reached (the stopping cell of each ray not
// counted), from the distance between the two stopping cells of each line.
// Its plain version, the empty squares counted ray by ray, is in
// tests/eval_rules_test.cpp, against the whole piece term.
// A ray that starts off the board enters one cell off the board and stops at
// once: the walks skip the two (one for a rook) of a piece on the colour's own
// first rank (below it for white, above for black), their reach one step.
// (sequenced: with eight or more attackers the order of entries shows)
template <int c, int flag>
static inline ptrdiff_t walk_bishop_rays(uint8_t* table, ptrdiff_t gap, ptrdiff_t s) {
    constexpr int up_left = bishop_dirs[0], up_right = bishop_dirs[1];  // 15 and 17; the other two their negatives
    static_assert(bishop_dirs[2] == -up_left && bishop_dirs[3] == -up_right);
    const bool home = on_first_rank<c>(s);
    ptrdiff_t up = up_left + up_right, down = -up_left - up_right;  // the reaches up the board and down, summed
    if (c == 0 || !home) {
        up = ray_reach<up_left, flag>(table, gap, s);
        up += ray_reach<up_right, flag>(table, gap, s);
    }
    if (c == 1 || !home) {
        down = ray_reach<-up_left, flag>(table, gap, s);
        down += ray_reach<-up_right, flag>(table, gap, s);
    }
    // a steps along the line by 15 and b along that by 17 cover
    // 16 (a + b) + b - a, and each of a and b is 2..9: rounded, a + b; the
    // 64 takes off the four steps onto the stopping cells, in sixteenths
    constexpr ptrdiff_t stopping_steps = 2 * (up_left + up_right);
    static_assert([] {
        for (int a = 2; a <= 9; a++)
            for (int b = 2; b <= 9; b++)
                if (((up_left * a + up_right * b + 8) >> 4) != a + b) return false;
        return true;
    }());
    return (up - down + 8 - stopping_steps) >> 4;
}
// Files are counted by steps of 1, ranks by steps of 16.
template <int c, int flag>
static inline ptrdiff_t walk_rook_rays(uint8_t* table, ptrdiff_t gap, ptrdiff_t s) {
    constexpr int west = rook_dirs[0], east = rook_dirs[1], north = rook_dirs[2], south = rook_dirs[3];
    static_assert(west == -1 && east == 1 && north == 16 && south == -16);
    const bool home = on_first_rank<c>(s);
    const ptrdiff_t left = ray_reach<west, flag>(table, gap, s);
    const ptrdiff_t right = ray_reach<east, flag>(table, gap, s);
    const ptrdiff_t up = c == 1 && home ? north : ray_reach<north, flag>(table, gap, s);
    const ptrdiff_t down = c == 0 && home ? south : ray_reach<south, flag>(table, gap, s);
    return (right - left) - 4 + ((up - down) >> 4);
}
// a queen walks its rook rays and then its bishop rays, in queen_dirs' order
static_assert([] {
    for (int i = 0; i < 4; i++)
        if (queen_dirs[i] != rook_dirs[i] || queen_dirs[4 + i] != bishop_dirs[i]) return false;
    return true;
}());

// One colour's pieces, the colour a constant so that its lists and tables sit
// at fixed addresses; the counters are written whole. Out of line: inlined
// into evaluate(), the walks ran short of registers and spilled their sums.
template <int c, bool traced>
[[gnu::noinline]] static void pieces_of(ply_record& r) {
    constexpr int e = c ^ 1, base = 0xb0 | (c << 3);
    uint8_t* table = attack_ptr[c];
    const ptrdiff_t gap = board - table;
    int both = 0, eg_only = 0, knights = 0, bishops = 0, rooks = 0, queens = 0;

    for (ptrdiff_t s = next_list[base | KNIGHT]; s <= 127; s = next_list[s]) {
        knights++;
        both += 330 + knight_pst[c][s];
        explain_piece<traced>(part_material, c, (int)s, 330, 330);
        explain_piece<traced>(part_piece_square, c, (int)s, knight_pst[c][s], knight_pst[c][s]);
        if (table[s] & atk_pawn) {
            both += knight_outpost[c][s];
            explain_piece<traced>(part_outposts, c, (int)s, knight_outpost[c][s], knight_outpost[c][s]);
        }
        enter_knight(table, s);
    }
    r.knights[c] = knights;
    for (ptrdiff_t s = next_list[base | BISHOP]; s <= 127; s = next_list[s]) {
        bishops++;
        const ptrdiff_t mob = walk_bishop_rays<c, atk_minor>(table, gap, s);
        both += 330 + bishop_pst[c][s] + bishop_mob[mob];
        explain_piece<traced>(part_material, c, (int)s, 330, 330);
        explain_piece<traced>(part_piece_square, c, (int)s, bishop_pst[c][s], bishop_pst[c][s]);
        explain_piece<traced>(part_mobility, c, (int)s, bishop_mob[mob], bishop_mob[mob]);
    }
    r.bishops[c] = bishops;
    if (bishops >= 2) {
        const int pair = 4 * (16 - r.pawns[0] - r.pawns[1]);
        both += pair;
        explain_part<traced>(part_bishop_pair, c, pair, pair);
    }
    for (ptrdiff_t s = next_list[base | ROOK]; s <= 127; s = next_list[s]) {
        rooks++;
        both += 530 + rook_pst[c][s];
        explain_piece<traced>(part_material, c, (int)s, 530, 530);
        explain_piece<traced>(part_piece_square, c, (int)s, rook_pst[c][s], rook_pst[c][s]);
        if (relative_rank[c][s] == seventh_rank) {  // more with the enemy king on its first rank
            const int seventh = relative_rank[c][king_square(e)] == eighth_rank ? 30 : 10;
            eg_only += seventh;
            explain_piece<traced>(part_seventh_rank, c, (int)s, 0, seventh);
        }
        const ptrdiff_t f = (s & 15) + 1;
        if (file_pawns[c][f] == 0) {
            both += 5;
            if (file_pawns[e][f] == 0) both += 10;
            const int open = file_pawns[e][f] == 0 ? 15 : 5;
            explain_piece<traced>(part_rook_files, c, (int)s, open, open);
        }
        const ptrdiff_t mob = walk_rook_rays<c, atk_rook>(table, gap, s);
        both += rook_mob[mob];
        explain_piece<traced>(part_mobility, c, (int)s, rook_mob[mob], rook_mob[mob]);
    }
    r.rooks[c] = rooks;
    // each counter is stored as its loop ends, so the queens' walks keep one sum
    const int pieces = knights + bishops + rooks;
    for (ptrdiff_t s = next_list[base | QUEEN]; s <= 127; s = next_list[s]) {
        queens++;
        both += 1050 + queen_pst[c][s];
        explain_piece<traced>(part_material, c, (int)s, 1050, 1050);
        explain_piece<traced>(part_piece_square, c, (int)s, queen_pst[c][s], queen_pst[c][s]);
        walk_rook_rays<c, atk_queen>(table, gap, s);
        walk_bishop_rays<c, atk_queen>(table, gap, s);
    }

    const ptrdiff_t k = king_square(c);
    enter_king<c>(table, k);
    mg[c] += 10000 + king_pst_mg[c][k] + both;
    eg[c] += 10000 + king_pst_eg[c][k] + both + eg_only;
    explain_piece<traced>(part_king_value, c, (int)k, 10000, 10000);
    explain_piece<traced>(part_piece_square, c, (int)k, king_pst_mg[c][k], king_pst_eg[c][k]);
    r.queens[c] = queens;
    r.pieces[c] = pieces + queens;
}

void eval_pieces() {
    ply_record& r = ply_info[ply];
    pieces_of<0, false>(r);
    pieces_of<1, false>(r);
}

void eval_pieces_explained() {
    ply_record& r = ply_info[ply];
    pieces_of<0, true>(r);
    pieces_of<1, true>(r);
}
