#include <cstdio>
#include <cstdlib>

#include "engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

void eval_command() {
    if (unplayable_refusal()) return;
    undo_moves = 0;
    reset_search();
    evaluate();
}

void think_command(int seconds) {
    if (unplayable_refusal()) return;
    undo_moves = 0;
    int64_t ms = (int64_t)seconds * 1000;
    if (ms < 0) ms = 0;
    if (ms > INT32_MAX) ms = INT32_MAX;
    search_request r = engine_request();
    r.timed = true;
    r.hard_deadline = get_ms() + (uint32_t)ms;
    search_or_quit(r);
}

void perft_command(const char* args) {
    // 64-bit and saturating, so that a huge depth is refused as typed
    // instead of wrapping into some other number
    char* end;
    long long typed = strtoll(args, &end, 10);
    if (end == args || typed < 0) {
        printf("perft: no depth from 0 to %d given, counting depth 0\n", perft_max_depth);
        typed = 0;
    }
    if (typed > perft_max_depth) {
        printf("perft: depth %lld is too deep, at most %d\n", typed, perft_max_depth);
        return;
    }
    const int depth = (int)typed;
    if (depth > 0 && unplayable_refusal()) return;
    printf("perft for depth %d\n", depth);
    undo_moves = 0;
    uint32_t t0 = get_ms();
    ply = 0;
    const int64_t count = perft(depth);
    uint32_t elapsed = get_ms() - t0;
    // A count that ends within the same millisecond is reported as taking 1 ms, which avoids a
    // division by zero: 20 nodes give 20000 per second.
    if (elapsed == 0)
        printf("Nodes: %lld   time: %d.%d   Nodes/sec: %lld\n", (long long)count, 0, 1, (long long)count * 1000);
    else
        printf("Nodes: %lld   time: %u.%u   Nodes/sec: %lld\n", (long long)count, elapsed / 1000, elapsed % 1000,
               (long long)(count / elapsed * 1000));
}

// A rank takes 16 cells of the table and only its first 8 are printed; rank 7 comes first, from
// index 112 to 119.
static void print_attack_table(const uint8_t* table) {
    for (int rank = 7; rank >= 0; rank--) {
        for (int file = 0; file < 8; file++) printf("%02x ", table[rank * 16 + file]);
        printf("\n");
    }
}

void attacks_command() {
    if (unplayable_refusal()) return;
    evaluate();
    printf("white attacks\n");
    print_attack_table(attack_ptr[0]);
    printf("\n");
    printf("black attacks\n");
    print_attack_table(attack_ptr[1]);
}

void hung_command() {
    if (unplayable_refusal()) return;
    evaluate();
    printf("hung value: %d\n", hung_value(side));
}

void moves_command() {
    if (unplayable_refusal()) return;
    ply_info[ply].moves_start = 0;
    generate_moves();
    for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start; i++) {
        int m = move_list[i].move;
        printf("%s ", move_text(m));
        if (gives_check(m)) printf("+");
        printf("\n");
    }
}

void evasions_command() {
    if (unplayable_refusal()) return;
    // Returning to ply 0 drops the depth that undo_command checks, so the count is cleared with
    // it.
    undo_moves = 0;
    ply = 0;
    ply_info[0].moves_start = 0;
    printf("generating evasions ... \n");
    evaluate();  // the generator reads the attack tables of this very position
    generate_evasions();
    for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start; i++)
        printf("%s \n", move_text(move_list[i].move));
}

void captures_command() {
    if (unplayable_refusal()) return;
    ply_info[ply].moves_start = 0;
    printf("generating captures ... \n");
    evaluate();
    generate_captures();
    for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start; i++) {
        int m = move_list[i].move;
        int v = quicksee(m);
        printf(" %s (%d)\n", move_text(m), v);
    }
}

void move_command(const char* args) {
    if (unplayable_refusal()) return;
    ply_info[ply].moves_start = 0;
    int m = parse_move(args);
    if (!m) {
        printf("illegal move: %s\n", args);
        return;
    }
    if (!command_move_room(args)) return;
    make_move(m);
    undo_moves++;
}

void undo_command() {
    // The count is also zero after commands such as eval or perft, so moves played before them can
    // no longer be taken back.
    if (undo_moves <= 0 || ply <= 0) {
        printf("undo: no move to take back\n");
        return;
    }
    int m = game_history[total_ply].move;
    printf("unmaking move: 0x%x\n", (unsigned)m);
    unmake_move(m);
    undo_moves--;
}
