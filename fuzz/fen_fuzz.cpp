// libFuzzer target: arbitrary bytes as a FEN for setup_fen, then the
// self-checks a position set up from any text must pass.
//
// The text is handed over from a heap copy of exactly its length plus the
// terminator (cut at the first NUL, as a command line would be), so a read
// past its end is a heap overflow.
//
// Every position: the margins and 0x88 holes still hold off_board, and the
// board can be printed. A playable one (position_unplayable() is null) must
// also pass position_is_ok(), evaluate, and give move, capture and evasion
// lists whose moves start on the mover's pieces and end on the board; the
// captures and queen promotions of the full list are exactly the capture
// list, and when in check every legal move is among the evasions. A perft to
// depth 2 must leave the position as it found it.
//
// A failed check prints the FEN and what failed on standard error and aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"
#include "support/engine_state.h"

using velmor_test::cells_ok;
using velmor_test::listed_moves;

namespace {

const char* fen_text;
int move_in_hand;  // the move being checked, for the failure message

[[noreturn]] void fail(const char* what) {
    fflush(stdout);
    fprintf(stderr, "fen_fuzz: %s\nFEN: \"%s\"\n", what, fen_text);
    if (move_in_hand) fprintf(stderr, "move: %s (0x%x)\n", move_text(move_in_hand), (unsigned)move_in_hand);
    abort();
}

void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// Per-ply state as a new search sees it, at ply 0.
void fresh_ply_state() {
    ply = 0;
    ply_info = {};
    ply_info[0].material = compute_material();
}

void check_list_shape(const std::vector<int>& moves, const char* what) {
    check(ply_info[ply + 1].moves_start >= ply_info[ply].moves_start, what);
    check(moves.size() <= move_list_slack, what);
    for (int m : moves) {
        const int from = move_from(m), to = move_to(m);
        check(square_is_ok(from) && square_is_ok(to) && from != to, what);
        check((board[from] >> 3) == side, what);
        check(board[to] == empty || (board[to] >> 3) == xside || (m & move_ep), what);
        check(!(m & move_capture) || (board[to] >> 3) == xside || (m & move_ep), what);
    }
}

bool contains(const std::vector<int>& moves, int m) {
    for (int x : moves)
        if (x == m) return true;
    return false;
}

// Makes m at ply 0; true when the mover's king is not attacked afterwards.
// Checks the make/unmake pair restores what it must.
bool is_legal(int m) {
    move_in_hand = m;
    const position_t before = position;
    make_move(m);
    check(position_is_ok(), "position_is_ok() after make_move");
    const bool legal = !in_check(xside);
    unmake_move(m);
    check(position_is_ok(), "position_is_ok() after unmake_move");
    check(memcmp(before.board_cells, position.board_cells, sizeof before.board_cells) == 0 && before.castle == castle &&
              before.side == side && before.enpassant == enpassant && before.fifty == fifty &&
              before.total_ply == total_ply && before.hash_key == hash_key,
          "unmake_move did not restore the position");
    move_in_hand = 0;
    return legal;
}

void check_playable() {
    check(position_is_ok(), "position_is_ok() after setup_fen");
    fresh_ply_state();
    evaluate();

    ply_info[0].moves_start = 0;
    generate_moves();
    const std::vector<int> all = listed_moves();
    check_list_shape(all, "generate_moves wrote a bad move");

    std::vector<int> legal;
    for (int m : all)
        if (is_legal(m)) legal.push_back(m);

    // the capture list: every capture and queen promotion of the full list,
    // under-promotions left out
    generate_captures();
    const std::vector<int> caps = listed_moves();
    check_list_shape(caps, "generate_captures wrote a bad move");
    for (int m : all) {
        const bool wanted = (m & promo_mask) ? (m & promo_queen) != 0 : (m & move_capture) != 0;
        if (wanted && !contains(caps, m)) fail("a capture or queen promotion missing from the capture list");
    }
    for (int m : caps)
        if (!contains(all, m)) fail("the capture list has a move the full list lacks");
    evaluate();  // quicksee reads this ply's attack tables
    for (int m : caps) quicksee(m);
    hung_value(side);

    if (in_check(side)) {
        evaluate();  // the evasion generator reads this ply's attack tables
        generate_evasions();
        const std::vector<int> evasions = listed_moves();
        check_list_shape(evasions, "generate_evasions wrote a bad move");
        for (int m : legal)
            if (!contains(evasions, m)) fail("a legal move missing from the evasion list");
        for (int m : evasions)
            if (!contains(all, m)) fail("the evasion list has a move the full list lacks");
    }

    const position_t before = position;
    fresh_ply_state();
    const int64_t counted = perft(2);
    check(position_is_ok(), "position_is_ok() after perft 2");
    check(memcmp(before.board_cells, position.board_cells, sizeof before.board_cells) == 0 && before.castle == castle &&
              before.side == side && before.enpassant == enpassant && before.hash_key == hash_key && ply == 0,
          "perft 2 did not restore the position");
    check(counted >= (int64_t)legal.size(), "perft 2 counted fewer nodes than there are legal moves");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!getenv("VELMOR_FUZZ_ECHO") && !freopen("/dev/null", "w", stdout)) abort();
    init_engine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t n = strnlen((const char*)data, size);
    char* text = (char*)malloc(n + 1);
    memcpy(text, data, n);
    text[n] = '\0';
    fen_text = text;

    // Only the per-ply state is reset (fresh_ply_state): reset_engine's clear
    // of the 4 MB table, which nothing here reads, would cost most of the speed.
    ply = 0;
    const int result = setup_fen(text);
    check(cells_ok(), "a board cell outside the squares is no longer off_board");
    print_board();
    if (result != 0) {
        // a FEN error leaves the key at 0 on purpose; the rest must still hold
        check(hash_key == 0, "a FEN error left a key other than 0");
        check(velmor_test::position_is_ok_but_key(), "a FEN error left a broken board or piece lists");
        hash_key = compute_key();
    }
    if (!position_unplayable()) check_playable();
    fen_text = nullptr;
    free(text);
    return 0;
}
