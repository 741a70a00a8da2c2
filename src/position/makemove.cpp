#include "position.h"

// Rook of a castling move, by the king's to-square: from, to, code.
struct castle_rook {
    int from, to, code;
};
static inline castle_rook castling_rook(int king_to) {
    switch (king_to) {
        case 6: return {7, 5, white_rook};
        case 2: return {0, 3, white_rook};
        case 118: return {119, 117, black_rook};
        default: return {112, 115, black_rook};
    }
}

void make_move(int m) {
    assert(square_is_ok(move_from(m)) && square_is_ok(move_to(m)));
    [[maybe_unused]] const uint64_t drift = debug_key_drift();
    ply_record& r = ply_info[ply];
    int from = move_from(m), to = move_to(m), s = side;

    r.saved_key = hash_key;
    r.saved_pawn_key = pawn_key;
    r.saved_fifty = fifty;
    r.saved_castle = castle;
    r.saved_enpassant = enpassant;
    r.captured = board[to];
    ply_info[ply + 1].material = r.material;
    ply++;

    enpassant = no_ep_square;
    fifty = (m & (move_capture | move_pawn)) ? 0 : fifty + 1;
    int p = board[from];
    uint64_t key = hash_key ^ side_key ^ piece_keys[p * 128 + from];
    int material = r.material;

    if (m & move_capture) {
        if (m & move_ep) {
            int e = s == 0 ? to - 16 : to + 16;
            list_remove(e);
            r.captured = s == 0 ? black_pawn : white_pawn;
            board[e] = empty;
            key ^= piece_keys[r.captured * 128 + e];
            pawn_key ^= piece_keys[r.captured * 128 + e];
        } else {
            list_remove(to);
            key ^= piece_keys[r.captured * 128 + to];
            if ((r.captured & 7) == PAWN) pawn_key ^= piece_keys[r.captured * 128 + to];
        }
        material -= piece_value[r.captured];
    }

    int q = p;
    if (m & promo_mask) {
        q = piece_of(promo_kind[(m >> 16) & 15], s);
        board[to] = q;
        list_remove(from);
        list_insert(to, q);
        material += piece_value[q] - piece_value[PAWN];
    } else {
        board[to] = p;
        list_move(from, to);
    }
    key ^= piece_keys[q * 128 + to];
    if ((p & 7) == PAWN) pawn_key ^= piece_keys[p * 128 + from] ^ (q == p ? piece_keys[p * 128 + to] : 0);
    board[from] = empty;

    if (m & move_castle) {
        castle_rook cr = castling_rook(to);
        board[cr.from] = empty;
        board[cr.to] = cr.code;
        list_move(cr.from, cr.to);
        key ^= piece_keys[cr.code * 128 + cr.from] ^ piece_keys[cr.code * 128 + cr.to];
    }

    if (board[to] == white_pawn && to == from + 32) enpassant = from + 16;
    else if (board[to] == black_pawn && to == from - 32) enpassant = from - 16;

    if (castle) {
        if (from == 4) castle &= ~castle_white;
        else if (from == 116) castle &= ~castle_black;
        if (to == 0 || from == 0) castle &= ~castle_white_queen;
        if (to == 7 || from == 7) castle &= ~castle_white_king;
        if (to == 112 || from == 112) castle &= ~castle_black_queen;
        if (to == 119 || from == 119) castle &= ~castle_black_king;
        if (castle != r.saved_castle) key ^= castle_keys[r.saved_castle] ^ castle_keys[castle];
    }
    hash_key = key;
    ply_info[ply].material = material;

    side ^= 1;
    xside ^= 1;
    total_ply++;
    game_history[total_ply] = {m, hash_key};
    assert(position_is_ok(drift));
}

void unmake_move(int m) {
    assert(square_is_ok(move_from(m)) && square_is_ok(move_to(m)));
    [[maybe_unused]] const uint64_t drift = debug_key_drift();
    side ^= 1;
    xside ^= 1;
    ply--;
    total_ply--;
    const ply_record& r = ply_info[ply];
    int from = move_from(m), to = move_to(m), s = side;

    hash_key = r.saved_key;
    pawn_key = r.saved_pawn_key;
    enpassant = r.saved_enpassant;
    castle = r.saved_castle;
    fifty = r.saved_fifty;

    int x = board[to];
    board[to] = empty;
    if (m & promo_mask) {
        list_remove(to);
        list_insert(from, piece_of(PAWN, s));
        board[from] = piece_of(PAWN, s);
    } else {
        list_move(to, from);
        board[from] = x;
    }

    if (m & move_capture) {
        if (m & move_ep) {
            // by the mover, not by the rank: an e.p. square read from a FEN
            // need not lie on the sixth or third rank
            if (s == 0) {
                list_insert(to - 16, black_pawn);
                board[to - 16] = black_pawn;
            } else {
                list_insert(to + 16, white_pawn);
                board[to + 16] = white_pawn;
            }
        } else {
            board[to] = r.captured;
            list_insert(to, r.captured);
        }
    }

    if (m & move_castle) {
        castle_rook cr = castling_rook(to);
        board[cr.to] = empty;
        board[cr.from] = cr.code;
        list_move(cr.to, cr.from);
    }
    assert(position_is_ok(drift));
}

void make_null_move() {
    [[maybe_unused]] const uint64_t drift = debug_key_drift();
    ply_record& r = ply_info[ply];
    ply_info[ply + 1].material = r.material;
    ply++;
    r.saved_key = hash_key;
    hash_key ^= side_key;
    r.saved_fifty = fifty;
    fifty++;
    total_ply++;
    game_history[total_ply] = {0, hash_key};
    r.saved_enpassant = enpassant;
    r.saved_castle = castle;
    r.captured = 0;
    ply_info[ply].moves_start = r.moves_start;
    enpassant = no_ep_square;
    side ^= 1;
    xside ^= 1;
    assert(position_is_ok(drift));
}

void unmake_null_move() {
    [[maybe_unused]] const uint64_t drift = debug_key_drift();
    ply--;
    const ply_record& r = ply_info[ply];
    hash_key = r.saved_key;
    enpassant = r.saved_enpassant;
    castle = r.saved_castle;
    fifty = r.saved_fifty;
    total_ply--;
    side ^= 1;
    xside ^= 1;
    assert(position_is_ok(drift));
}
