#include "walk.h"

// Captures and queen promotions for quiescence: king first, pawns last.
// The walks go by pointer over the board and write by pointer into the
// list; a move's from-square and flags are composed once per piece.

// Most stepping pieces have nothing to take: their target cells are first
// read a word at a time, and only a piece with an enemy among them walks.
template <int c>
static inline bool king_may_capture(const uint8_t* k) {
    const uint32_t lanes = 0x00ffffffu * enemy_bit<c>;  // three cells a row, the king's own never an enemy
    return ((enemy_cells<c>(three_cells(k - 17)) | enemy_cells<c>(three_cells(k - 1)) |
             enemy_cells<c>(three_cells(k + 15))) &
            lanes) != 0;
}
// +14 and +18, +31 and +33, and the same below
template <int c>
static inline bool knight_may_capture(const uint8_t* n) {
    const uint64_t near = enemy_cells<c>(cells_at<uint64_t>(n + 14)) | enemy_cells<c>(cells_at<uint64_t>(n - 18));
    const uint32_t far = enemy_cells<c>(cells_at<uint32_t>(n + 31)) | enemy_cells<c>(cells_at<uint32_t>(n - 33));
    return ((near & (0x000000ff000000ffull * enemy_bit<c>)) | (far & (0x00ff00ffu * enemy_bit<c>))) != 0;
}
// captures alone: the head carries move_capture
static constexpr move_targets<false, 0> capture_targets{};

// A pawn of colour c in list order: capture toward the a-file, toward the
// h-file (or e.p. there), then the queen promotion push.
template <int c>
static inline move_entry* add_pawn_captures_from(move_entry* out, unsigned from) {
    constexpr int e = c ^ 1, push = pawn_dirs[c][2], enemy_pawn = piece_of(PAWN, e);
    const int ep = enpassant;
    const uint8_t* cell = board + from;
    const bool last = on_rank<c>(from, seventh_rank);
    const int head = (int)(from << 8) | move_pawn | (last ? promo_queen : 0);
    for (int d : {pawn_dirs[c][0], pawn_dirs[c][1]}) {
        const int v = cell[d], t = (int)from + d;
        if (of_colour(v, e)) {
            (out++)->move = head | t | move_capture;
        } else if (t == ep && v == empty && cell[d - push] == enemy_pawn) {
            (out++)->move = (int)(from << 8) | t | move_capture | move_ep | move_pawn;
        }
    }
    if (last && cell[push] == empty) (out++)->move = head | ((int)from + push);
    return out;
}

// Pawns of colour c in list order; short of the seventh rank, without an
// e.p. square, they only take.
template <int c>
static inline move_entry* add_pawn_captures(move_entry* out) {
    auto full = [](move_entry* o, unsigned from) { return add_pawn_captures_from<c>(o, from); };
    return each_pawn<c>(
        out, full, [](move_entry* o, unsigned from, const uint8_t* cell) { return add_pawn_takes<c>(o, from, cell); });
}

template <int c>
static inline move_entry* add_captures(move_entry* out) {
    constexpr int base = 0xb0 | (c << 3);
    const unsigned k = king_square(c);
    if (king_may_capture<c>(board + k))
        out = piece_steps<c, king_dirs>(out, board + k, (int)(k << 8) | move_capture, capture_targets);
    for (unsigned from = next_list[base | KNIGHT]; from <= 127; from = next_list[from])
        if (knight_may_capture<c>(board + from))
            out = piece_steps<c, knight_dirs>(out, board + from, (int)(from << 8) | move_capture, capture_targets);
    for (unsigned from = next_list[base | BISHOP]; from <= 127; from = next_list[from])
        out = piece_rays<c, bishop_dirs>(out, board + from, (int)(from << 8) | move_capture, capture_targets);
    for (unsigned from = next_list[base | ROOK]; from <= 127; from = next_list[from])
        out = piece_rays<c, rook_dirs>(out, board + from, (int)(from << 8) | move_capture, capture_targets);
    for (unsigned from = next_list[base | QUEEN]; from <= 127; from = next_list[from]) {
        out = piece_rays<c, queen_dirs>(out, board + from, (int)(from << 8) | move_capture, capture_targets);
    }
    return add_pawn_captures<c>(out);
}

void generate_captures() {
    move_entry* const first = move_list.data() + ply_info[ply].moves_start;
    move_entry* const out = side == 0 ? add_captures<0>(first) : add_captures<1>(first);
    ply_info[ply + 1].moves_start = ply_info[ply].moves_start + (int)(out - first);
}
