#include <cstdlib>

#include "position.h"

// Rook of a castling move, by the king's to-square: from, to, code.
struct castle_rook {
    int from, to, code;
};
template <int c, int wing>
static constexpr castle_rook rook_of = {castling_rules[c][wing].rook_from, castling_rules[c][wing].rook_to,
                                        piece_of(ROOK, c)};
static inline castle_rook castling_rook(int king_to) {
    switch (king_to) {
        case castling_rules[0][king_side].king_to: return rook_of<0, king_side>;
        case castling_rules[0][queen_side].king_to: return rook_of<0, queen_side>;
        case castling_rules[1][king_side].king_to: return rook_of<1, king_side>;
        default: return rook_of<1, queen_side>;
    }
}

// Castling rights a move keeps, by its from- and to-square: a king leaving
// its square loses both of its side's, and a rook's corner loses its own
// right whether the rook leaves it or is taken there.
static constexpr std::array<std::array<uint8_t, 128>, 2> rights_kept = [] {
    std::array<std::array<uint8_t, 128>, 2> t{};
    for (auto& by : t) by.fill(castle_white | castle_black);
    for (const auto& rules : castling_rules)
        for (const castling_rule& k : rules) {
            for (auto& by : t) by[k.rook_from] &= ~k.right;
            t[0][k.king_from] &= ~k.right;
        }
    return t;
}();
static constexpr const std::array<uint8_t, 128>& rights_kept_from = rights_kept[0];
static constexpr const std::array<uint8_t, 128>& rights_kept_to = rights_kept[1];

// The rights a move from `from` to `to` keeps, with the key's castling part
// changed to match (rights: those before the move).
static inline void update_rights(int rights, size_t from, size_t to, uint64_t& key) {
    if (!rights) return;
    const int kept = rights & rights_kept_from[from] & rights_kept_to[to];
    key ^= castle_keys[rights] ^ castle_keys[kept];
    castle = kept;
}

// The common moves, each made and unmade without the tests for the others,
// told by the move's flags: a step of a piece (no pawn, capture or
// castling), a pawn's step or double step that does not promote, a capture
// that is neither e.p. nor a promotion. Every other move takes the general
// path. Every field is written before the board (docs/design.md, "Reads
// before stores").
enum simple_move { piece_step, pawn_step, plain_capture };
static constexpr bool is_piece_step(int m) { return !(m & (move_capture | promo_mask | move_castle | move_pawn)); }
static constexpr bool is_pawn_step(int m) { return (m & (move_capture | promo_mask | move_pawn)) == move_pawn; }
static constexpr bool is_plain_capture(int m) { return (m & (move_capture | move_ep | promo_mask)) == move_capture; }
// Unmaking either step is the same: the piece goes back, nothing returns.
static constexpr bool is_step(int m) { return !(m & (move_capture | promo_mask | move_castle)); }
// each set of flags a generated move carries, and its path: make_move's
// tests in their order, and unmake_move's, agree
static_assert([] {
    constexpr int other = 3;
    constexpr int cases[][2] = {{0, piece_step},
                                {move_pawn, pawn_step},
                                {move_capture, plain_capture},
                                {move_capture | move_pawn, plain_capture},
                                {move_capture | move_ep | move_pawn, other},
                                {promo_knight | move_pawn, other},
                                {promo_queen | move_capture | move_pawn, other},
                                {move_castle, other}};
    for (const auto& [m, path] : cases) {
        const int made = is_piece_step(m)      ? (int)piece_step
                         : is_plain_capture(m) ? (int)plain_capture
                         : is_pawn_step(m)     ? (int)pawn_step
                                               : other;
        if (made != path || is_step(m) != (path == piece_step || path == pawn_step)) return false;
    }
    return true;
}());

template <simple_move kind>
static inline void make_simple_move(int m) {
    const int at = ply;
    ply_record& r = ply_info[at];
    r.saved = position;
    const size_t from = (size_t)move_from(m), to = (size_t)move_to(m), p = board[from];
    const int rights = castle;
    const uint64_t moved = piece_keys[p * 128 + from] ^ piece_keys[p * 128 + to];
    uint64_t key = hash_key ^ side_key ^ moved;
    int captured = empty, material = r.material;
    if constexpr (kind == plain_capture) {
        captured = board[to];
        const uint64_t taken = piece_keys[(size_t)captured * 128 + to];
        key ^= taken;
        uint64_t pawns = pawn_key;
        if ((captured & 7) == PAWN) pawns ^= taken;
        if ((p & 7) == PAWN) pawns ^= moved;
        pawn_key = pawns;
        material -= piece_value[captured];
    } else if constexpr (kind == pawn_step) {
        pawn_key ^= moved;
    }
    update_rights(rights, from, to, key);  // a pawn's too: a set-up position may have one on a corner
    hash_key = key;
    ply = at + 1;
    // a double step passes the square between
    enpassant = kind == pawn_step && abs((int)to - (int)from) == 32 ? (int)(from + to) >> 1 : no_ep_square;
    fifty = kind == piece_step ? fifty + 1 : 0;
    side ^= 1;
    xside ^= 1;
    const int n = ++total_ply;
    r.captured = captured;
    ply_info[at + 1].material = material;
    game_history[n] = {m, key};
    board[to] = (uint8_t)p;
    board[from] = empty;
    if constexpr (kind == plain_capture) list_remove((int)to);
    list_move((int)from, (int)to);
}

// The fields used after the first board write are read before it
// (docs/design.md, "Reads before stores"). The mover's colour is that of the
// moved piece, p >> 3. Out of line, so the common moves keep their own
// registers.
[[gnu::noinline]] static void make_other_move(int m) {
    const int at = ply;
    ply_record& r = ply_info[at];
    r.saved = position;
    const int from = move_from(m), to = move_to(m), p = board[from], rights = castle;
    int captured = board[to], material = r.material;
    uint64_t key = hash_key ^ side_key ^ piece_keys[p * 128 + from];
    ply = at + 1;
    enpassant = no_ep_square;
    fifty = (m & (move_capture | move_pawn)) ? 0 : fifty + 1;
    side ^= 1;
    xside ^= 1;
    const int n = ++total_ply;

    if (m & move_capture) {
        int e = to;
        if (m & move_ep) {
            e = p == white_pawn ? to - 16 : to + 16;
            captured = p ^ 8;  // the other side's pawn
            board[e] = empty;
        }
        list_remove(e);
        const uint64_t taken = piece_keys[captured * 128 + e];
        key ^= taken;
        if ((captured & 7) == PAWN) pawn_key ^= taken;
        material -= piece_value[captured];
    }
    r.captured = captured;

    int q = p;
    if (m & promo_mask) {
        q = promo_kind[(m >> 16) & 15] | (p & 8);
        list_remove(from);
        list_insert(to, q);
        material += piece_value[q] - piece_value[PAWN];
    } else {
        list_move(from, to);
    }
    board[to] = q;
    board[from] = empty;
    key ^= piece_keys[q * 128 + to];
    if ((p & 7) == PAWN) {
        pawn_key ^= piece_keys[p * 128 + from] ^ (q == p ? piece_keys[p * 128 + to] : 0);
        if (abs(to - from) == 32) enpassant = (from + to) >> 1;  // a double step
    }

    if (m & move_castle) {
        const castle_rook cr = castling_rook(to);
        board[cr.from] = empty;
        board[cr.to] = cr.code;
        list_move(cr.from, cr.to);
        key ^= piece_keys[cr.code * 128 + cr.from] ^ piece_keys[cr.code * 128 + cr.to];
    }

    update_rights(rights, (size_t)from, (size_t)to, key);
    hash_key = key;
    ply_info[at + 1].material = material;
    game_history[n] = {m, key};
}

void make_move(int m) {
    assert(square_is_ok(move_from(m)) && square_is_ok(move_to(m)));
    [[maybe_unused]] const uint64_t drift = debug_key_drift();
    if (is_piece_step(m)) make_simple_move<piece_step>(m);
    else if (is_plain_capture(m)) make_simple_move<plain_capture>(m);
    else if (is_pawn_step(m)) make_simple_move<pawn_step>(m);
    else make_other_move(m);
    assert(position_is_ok(drift));
}

// A move that is no capture, promotion or castling, or a capture that is
// neither e.p. nor a promotion.
template <bool capture>
static inline void unmake_simple_move(int m) {
    const int at = ply - 1;
    const ply_record& r = ply_info[at];
    static_cast<game_state&>(position) = r.saved;
    ply = at;
    const size_t from = (size_t)move_from(m), to = (size_t)move_to(m);
    const int captured = capture ? r.captured : empty;
    board[from] = board[to];
    board[to] = (uint8_t)captured;
    list_move((int)to, (int)from);
    if constexpr (capture) list_insert((int)to, captured);
}

[[gnu::noinline]] static void unmake_other_move(int m) {
    const int at = ply - 1;
    const ply_record& r = ply_info[at];
    static_cast<game_state&>(position) = r.saved;
    ply = at;
    const int from = move_from(m), to = move_to(m), captured = r.captured, x = board[to];

    if (m & promo_mask) {
        list_remove(to);
        list_insert(from, PAWN | (x & 8));
        board[from] = PAWN | (x & 8);
    } else {
        list_move(to, from);
        board[from] = x;
    }
    board[to] = empty;

    if (m & move_capture) {
        // by the mover, not by the rank: an e.p. square read from a FEN
        // need not lie on the sixth or third rank
        const int e = !(m & move_ep) ? to : x == white_pawn ? to - 16 : to + 16;
        board[e] = captured;
        list_insert(e, captured);
    }

    if (m & move_castle) {
        const castle_rook cr = castling_rook(to);
        board[cr.to] = empty;
        board[cr.from] = cr.code;
        list_move(cr.to, cr.from);
    }
}

void unmake_move(int m) {
    assert(square_is_ok(move_from(m)) && square_is_ok(move_to(m)));
    [[maybe_unused]] const uint64_t drift = debug_key_drift();
    if (is_step(m)) unmake_simple_move<false>(m);
    else if (is_plain_capture(m)) unmake_simple_move<true>(m);
    else unmake_other_move(m);
    assert(position_is_ok(drift));
}

void make_null_move() {
    [[maybe_unused]] const uint64_t drift = debug_key_drift();
    const int at = ply;
    ply_record& r = ply_info[at];
    r.saved = position;
    r.captured = 0;
    ply_info[at + 1].material = r.material;
    ply_info[at + 1].moves_start = r.moves_start;
    ply = at + 1;
    hash_key ^= side_key;
    fifty++;
    total_ply++;
    game_history[total_ply] = {0, hash_key};
    enpassant = no_ep_square;
    side ^= 1;
    xside ^= 1;
    assert(position_is_ok(drift));
}

void unmake_null_move() {
    [[maybe_unused]] const uint64_t drift = debug_key_drift();
    ply--;
    static_cast<game_state&>(position) = ply_info[ply].saved;
    assert(position_is_ok(drift));
}
