// Speed figures, printed and never asserted: make/unmake, generation,
// evaluation, perft and fixed-depth search over fixed positions.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"
#include "support/engine_state.h"

// Times the engine's basic operations one after another and prints a rate for each: moves, calls
// or nodes divided by elapsed seconds. main runs init_engine before any benchmark, since they all
// work on the engine's global state. Four of them load a position through set_root; bench_search
// instead sets the depth, clock and flags itself and calls think.
static const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq -",
    "2rr2k1/pp2Bnq1/4R1p1/5p1p/B2P1P2/2P5/P5P1/4Q1K1 w - -",
    "8/8/8/3K1P2/2p4p/k2p3P/3Br3/1R6 w - -",
};

static double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Callers index ply_info[0] and ply_info[1] directly, so they rely on ply being 0 after these two
// calls.
static void set_root(const char* fen) {
    setup_fen(fen);
    reset_search();
}

static void bench_make_unmake() {
    long long count = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int rep = 0; rep < 20000; rep++)
        for (const char* fen : positions) {
            set_root(fen);
            generate_moves();
            // The list of ply 0 ends where that of ply 1 starts. Moves are not tested for check,
            // so ones that leave the king attacked are counted too.
            for (int i = ply_info[0].moves_start; i < ply_info[1].moves_start; i++) {
                make_move(move_list[i].move);
                unmake_move(move_list[i].move);
                count++;
            }
        }
    double s = seconds_since(t0);
    printf("make+unmake+setup: %10.0f moves/s\n", count / s);
}

static void bench_generate() {
    long long count = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (const char* fen : positions) {
        set_root(fen);
        for (int rep = 0; rep < 200000; rep++) {
            generate_moves();
            count += ply_info[1].moves_start - ply_info[0].moves_start;
        }
    }
    double s = seconds_since(t0);
    printf("generate_moves:    %10.0f moves/s\n", count / s);
}

static void bench_evaluate() {
    long long count = 0;
    // Volatile makes each result count as used; without it the compiler could drop the evaluate
    // calls.
    volatile int sink = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (const char* fen : positions) {
        set_root(fen);
        for (int rep = 0; rep < 200000; rep++, count++) sink = sink + evaluate();
    }
    double s = seconds_since(t0);
    printf("evaluate:          %10.0f calls/s\n", count / s);
}

static void bench_perft() {
    const struct {
        const char* fen;
        int depth;
    } cases[] = {{positions[0], 5}, {positions[1], 4}};
    for (auto& c : cases) {
        set_root(c.fen);
        // The clock starts after the setup, so only perft is timed.
        auto t0 = std::chrono::steady_clock::now();
        const int64_t count = perft(c.depth);
        double s = seconds_since(t0);
        // The FEN is padded or cut to 60 columns; the 64-character second one loses its last four.
        printf("perft %d %-60.60s %10lld nodes %10.0f nps\n", c.depth, c.fen, (long long)count, count / s);
    }
}

static void bench_search(int depth) {
    reset_engine();  // the searches start as in a fresh process
    long long total = 0;
    double seconds = 0;
    // One round more than there are bench positions: the last, i == bench_count, takes the start
    // position.
    for (int i = 0; i <= bench_count; i++) {
        const char* fen = i == bench_count ? start_fen : bench_positions[i];
        setup_fen(fen);
        max_depth = depth;
        // 100000000 ms is nearly 28 hours, so the depth ends the search and not the clock.
        stop_time = get_ms() + 100000000;
        search_flags = 0;
        auto t0 = std::chrono::steady_clock::now();
        int saved = stdout_to_null();  // think prints its lines; keep the report clean
        think();
        stdout_restore(saved);
        seconds += seconds_since(t0);
        total += nodes;
    }
    printf("search depth %d:   %10lld nodes %10.0f nps (bench positions + start)\n", depth, total, total / seconds);
}

int main(int argc, char** argv) {
    // searches poll standard input: give them a pipe that never becomes ready
    stdin_never_ready();
    auto t0 = std::chrono::steady_clock::now();
    init_engine();
    printf("init_engine:       %10.3f ms\n", seconds_since(t0) * 1000);
    bool quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
    bench_make_unmake();
    bench_generate();
    bench_evaluate();
    bench_perft();
    // --quick shortens only this search, and only as the first argument.
    bench_search(quick ? 5 : 7);
    return 0;
}
