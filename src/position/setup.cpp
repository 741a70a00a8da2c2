#include <cstdio>
#include <cstring>

#include "position.h"

const char start_fen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 2";

void clear_position() {
    memset(position.board_cells, off_board, sizeof position.board_cells);
    memset(position.next_cells, 0, sizeof position.next_cells);
    memset(position.prev_cells, 0, sizeof position.prev_cells);
    for (int s = 0; s < 128; s++)
        if (square_is_ok(s)) board[s] = empty;
    for (int h = 0xb0; h <= 0xbf; h++) next_list[h] = list_end;
    castle = 0;
    side = 0;
    xside = 1;
    enpassant = no_ep_square;
    fifty = 0;
    total_ply = 0;
    hash_key = 0;
    pawn_key = 0;
}

static int fen_piece_code(char c) {
    switch (c) {
        // clang-format off
        case 'P': return 1; case 'N': return 2; case 'B': return 3;
        case 'R': return 4; case 'Q': return 5; case 'K': return 6;
        case 'p': return 9; case 'n': return 10; case 'b': return 11;
        case 'r': return 12; case 'q': return 13; case 'k': return 14;
        // clang-format on
        default: return 0;
    }
}

// The pieces read so far stay, with the cleared fields and a hash key of 0;
// the pawn key (ours, for the evaluation's cache) still matches the pawns.
static int fen_error(const char* prefix) {
    printf("%sFEN error \n", prefix);
    pawn_key = compute_pawn_key();
    return -1;
}

int setup_fen(const char* text, const char* error_prefix) {
    clear_position();
    const int len = (int)strlen(text);
    // Fields past the end of the text read as its terminator: missing fields are absent.
    auto at = [&](int i) { return i <= len ? text[i] : '\0'; };

    int i = 0, rank = 7, file = 0;
    for (;; i++) {
        char c = text[i];
        if (c == '\0') break;  // board field over; the side "character" is the end
        if (c == '/' || c == ' ') {
            rank--;
            file = 0;
            if (rank < 0) {
                i++;
                break;
            }
        } else if (c >= '1' && c <= '8') {
            if (file + (c - '0') > 8) return fen_error(error_prefix);
            file += c - '0';  // squares stay empty from the clear
        } else if (int p = fen_piece_code(c); p && file < 8) {
            board[rank * 16 + file] = p;
            list_insert(rank * 16 + file, p);
            file++;
        } else {
            return fen_error(error_prefix);
        }
    }

    char side_char = at(i);
    side = side_char == 'b' ? 1 : 0;
    xside = side ^ 1;
    castle = 0;

    int pos = i + 2;
    if (side_char == '\0' || at(i + 1) == '\0') pos = len;  // no castling field
    for (int k = 0; k < 4; k++, pos++) {
        char c = at(pos);
        if (c == ' ' || c == '\0') break;
        if (c == 'K') castle |= 1;
        else if (c == 'Q') castle |= 2;
        else if (c == 'k') castle |= 4;
        else if (c == 'q') castle |= 8;
        else if (c == '-') castle = 0;
    }
    // pos is at the separator that ends the castling field
    char c = at(pos) == '\0' ? '\0' : at(pos + 1);
    char d = c == '\0' ? '\0' : at(pos + 2);
    if (c == '-' || c == '\0' || d == '\0') enpassant = no_ep_square;
    else enpassant = (c - 'a') + 16 * (d - '1');

    hash_key = compute_key();
    pawn_key = compute_pawn_key();
    return 0;
}
