// Helpers over the engine's globals that need no test framework, so that the
// unit tests, the fuzzers and the bench share one copy: a standard input that
// never becomes ready, square names, the legal moves of the current position,
// its FEN, and the position self-check without its key test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "movegen/movegen.h"
#include "position/position.h"

namespace velmor_test {

// A search polls standard input, and its end ends the program: replace it by
// the read end of a pipe whose write end stays open, never readable and
// never at its end. Idempotent.
inline void quiet_stdin() {
    static bool done = false;
    if (done) return;
    int fds[2];
    if (pipe(fds) != 0) {
        perror("pipe");
        abort();
    }
    dup2(fds[0], 0);
    close(fds[0]);  // fds[1] stays open on purpose
    done = true;
}

// "e4" -> 0x34
inline int sq(const char* name) { return (name[0] - 'a') + 16 * (name[1] - '1'); }
inline std::string square_name(int s) { return {char('a' + (s & 15)), char('1' + (s >> 4))}; }

// The moves the last generation wrote at the current ply.
inline std::vector<int> listed_moves() {
    std::vector<int> moves;
    for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start; i++) moves.push_back(move_list[i].move);
    return moves;
}

// Whether m leaves the mover's king unattacked (made and unmade).
inline bool is_legal(int m) {
    make_move(m);
    const bool ok = !in_check(xside);
    unmake_move(m);
    return ok;
}

// The legal moves of the current position, generated at the current ply.
inline std::vector<int> legal_moves() {
    generate_moves();
    std::vector<int> legal;
    for (int m : listed_moves())
        if (is_legal(m)) legal.push_back(m);
    return legal;
}

// The placement field of a FEN; piece(rank, file) gives a piece letter or 0.
template <class F>
std::string fen_placement(F piece) {
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        int gap = 0;
        for (int file = 0; file < 8; file++) {
            const char c = piece(rank, file);
            if (!c) {
                gap++;
                continue;
            }
            if (gap) fen += char('0' + gap);
            gap = 0;
            fen += c;
        }
        if (gap) fen += char('0' + gap);
        if (rank) fen += '/';
    }
    return fen;
}

// FEN of the current position; flipped, of its colour mirror image (ranks
// mirrored, colours, side to move, castling rights and e.p. square swapped).
inline std::string position_fen(bool flipped = false) {
    static const char letters[] = ".PNBRQK..pnbrqk.";
    std::string fen = fen_placement([&](int rank, int file) -> char {
        const int p = board[(flipped ? 7 - rank : rank) * 16 + file];
        return p == empty ? 0 : letters[flipped ? p ^ 8 : p];
    });
    fen += (side ^ (flipped ? 1 : 0)) ? " b " : " w ";
    const int rights = flipped ? ((castle & 3) << 2) | ((castle >> 2) & 3) : castle;
    if (!rights) fen += '-';
    if (rights & 1) fen += 'K';
    if (rights & 2) fen += 'Q';
    if (rights & 4) fen += 'k';
    if (rights & 8) fen += 'q';
    if (enpassant == no_ep_square) fen += " -";
    else fen += ' ' + square_name(flipped ? enpassant ^ 0x70 : enpassant);
    return fen + " 0 1";
}

// Every cell that is not a square still holds off_board.
inline bool cells_ok() {
    for (int s = -64; s < 192; s++)
        if (!square_is_ok(s) && board[s] != off_board) return false;
    return true;
}

// position_is_ok() without its key test (a refused FEN leaves a key of 0 on
// purpose); the position is left as it was.
inline bool position_is_ok_but_key() {
    const uint64_t key = hash_key;
    hash_key = compute_key();
    const bool ok = position_is_ok();
    hash_key = key;
    return ok;
}

}  // namespace velmor_test
