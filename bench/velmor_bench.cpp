// Speed figures, printed and never asserted: make/unmake, generation,
// evaluation, perft and fixed-depth search over fixed positions.
// With --hash it prints instead two fingerprints over positions from seeded
// random playouts, which a change meant to keep behaviour must keep:
// the evaluation's (scores, accumulators, counters, attack bytes) and the
// generators' (move lists, check flags, exchange values, attack tests).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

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
    for (int i = 0; i <= bench_count; i++) {
        const char* fen = i == bench_count ? start_fen : bench_positions[i];
        setup_fen(fen);
        search_request r = engine_request();
        r.depth = depth;
        r.timed = true;
        r.hard_deadline = get_ms() + 100000000;
        auto t0 = std::chrono::steady_clock::now();
        int saved = stdout_to_null();  // think prints its lines; keep the report clean
        think(r);
        stdout_restore(saved);
        seconds += seconds_since(t0);
        total += nodes;
    }
    printf("search depth %d:   %10lld nodes %10.0f nps (bench positions + start)\n", depth, total, total / seconds);
}

// ---- fingerprints ----

struct fingerprint {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a over 32-bit words
    void add(int64_t v) {
        for (int i = 0; i < 8; i++) {
            h ^= (uint64_t)((v >> (8 * i)) & 255);
            h *= 0x100000001b3ull;
        }
    }
};

static uint64_t playout_state = 0x5eed5eedull;
static long long legality_mismatches;  // the legality tests before and after a move, by board and by table
static uint32_t playout_random() {
    playout_state = playout_state * 6364136223846793005ull + 1442695040888963407ull;
    return (uint32_t)(playout_state >> 33);
}

// Everything evaluate() leaves behind for the rest of the engine.
static void add_evaluation(fingerprint& f) {
    f.add(evaluate());
    const ply_record& r = ply_info[ply];
    for (int c = 0; c < 2; c++) {
        f.add(mg[c]);
        f.add(eg[c]);
        f.add(r.pawns[c]);
        f.add(r.knights[c]);
        f.add(r.bishops[c]);
        f.add(r.rooks[c]);
        f.add(r.queens[c]);
        f.add(r.pieces[c]);
        for (int s = 0; s < 128; s++)
            if (square_is_ok(s)) f.add(attack_ptr[c][s]);
        for (int i = 0; i < 10; i++) f.add(file_pawns[c][i] * 16 + back_pawn_rank[c][i]);
    }
    if (r.material > endgame_material) {
        f.add(king_danger[0]);
        f.add(king_danger[1]);
    }
    f.add(hung_value(side));
    f.add(hung_value(xside));
}

// The lists of the three generators with what the search asks of each
// move, and the attack test on every square; evaluate() has run.
static void add_generation(fingerprint& f) {
    const int checked = in_check(side);
    f.add(checked);
    for (int by = 0; by < 2; by++)
        for (int s = 0; s < 128; s++)
            if (square_is_ok(s)) f.add(attacked(by, s));
    for (int g = 0; g < 3; g++) {
        if (g == 2 && !checked) break;
        if (g == 0) generate_moves();
        else if (g == 1) generate_captures();
        else generate_evasions();
        for (int i = ply_info[ply].moves_start; i < ply_info[ply + 1].moves_start; i++) {
            const int m = move_list[i].move;
            f.add(m);
            f.add(gives_check(m));
            if (m & move_capture) f.add(quicksee(m));
            const bool testable = !checked && !(m & (move_ep | move_castle));
            const uint8_t* enemy_attacks = attack_ptr[xside];
            const int exposed_before = testable ? exposes_king_unmade(m) : 0;
            if (testable && exposed_before != exposes_king_unmade(m, enemy_attacks)) legality_mismatches++;
            make_move(m);
            const int exposed = move_exposes_king(m, checked);
            f.add(exposed);
            if (testable && exposed_before != exposed) legality_mismatches++;
            if (exposed != move_exposes_king(m, checked, enemy_attacks)) legality_mismatches++;
            f.add((int64_t)hash_key);
            unmake_move(m);
        }
    }
}

// Random playouts from fixed positions (a capture preferred one time in
// four, so that games reach endgames and promotions), every position seen
// entered in both fingerprints.
static void print_fingerprints() {
    fingerprint eval_print, gen_print;
    long long count = 0, checks = 0, endgames = 0, promotions = 0;
    std::vector<const char*> starts(std::begin(positions), std::end(positions));
    for (const char* fen : bench_positions) starts.push_back(fen);
    for (const char* fen : starts)
        for (int game = 0; game < 60; game++) {
            setup_fen(fen);
            reset_search();
            for (int moves = 0; moves < 200; moves++) {
                ply = 0;
                ply_info[0].moves_start = 0;
                add_evaluation(eval_print);
                add_generation(gen_print);
                count++;
                const int checked = in_check(side);
                checks += checked;
                endgames += ply_info[0].material <= endgame_material;
                if (checked) generate_evasions();
                else generate_moves();
                int legal[256], n = 0, captures = 0;
                for (int i = ply_info[0].moves_start; i < ply_info[1].moves_start && n < 256; i++) {
                    const int m = move_list[i].move;
                    make_move(m);
                    if (!move_exposes_king(m, checked)) legal[n++] = m;
                    unmake_move(m);
                }
                if (n == 0 || fifty >= 100 || total_ply >= command_history_limit) break;
                for (int i = 0; i < n; i++) captures += (legal[i] & move_capture) != 0;
                int pick = legal[playout_random() % n];
                if (captures && playout_random() % 4 == 0) {
                    int k = (int)(playout_random() % captures);
                    for (int i = 0; i < n; i++)
                        if ((legal[i] & move_capture) && k-- == 0) pick = legal[i];
                }
                promotions += (pick & promo_mask) != 0;
                make_move(pick);
                ply_info[0].material = ply_info[1].material;
            }
        }
    printf("positions %lld (in check %lld, endgames %lld, after a promotion %lld)\n", count, checks, endgames,
           promotions);
    printf("legality mismatches (before a move, after it, by table) %lld\n", legality_mismatches);
    printf("evaluation hash %016llx\n", (unsigned long long)eval_print.h);
    printf("generation hash %016llx\n", (unsigned long long)gen_print.h);
}

int main(int argc, char** argv) {
    // searches poll standard input: give them a pipe that never becomes ready
    stdin_never_ready();
    auto t0 = std::chrono::steady_clock::now();
    init_engine();
    printf("init_engine:       %10.3f ms\n", seconds_since(t0) * 1000);
    if (argc > 1 && strcmp(argv[1], "--hash") == 0) {
        print_fingerprints();
        return 0;
    }
    bool quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
    bench_make_unmake();
    bench_generate();
    bench_evaluate();
    bench_perft();
    bench_search(quick ? 5 : 7);
    return 0;
}
