#include <cstdio>

#include "engine.h"

const char* const bench_positions[bench_count] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqk1nr/pp4b1/2p1p1B1/3pP2p/3P4/8/PPP2PPP/RNBQK2R b KQkq - 0 8",
    "r1b1kb1r/1pqppppp/p4n2/1Bp5/3nP3/2N2N2/PPPP1PPP/R1BQR1K1 w kq - 0 7",
    "rnbqkb1r/ppp2p1p/3p1n2/8/4PpNP/8/PPPP2P1/RNBQKB1R w KQkq - 0 7",
    "r3k2r/2q1bppp/p1b1pn2/1p2P3/8/P1N2B2/1PP3PP/R1BQ1R1K b kq - 0 14",
    "1n1b1kr1/r4p1p/pp1q4/2pNN2Q/8/6P1/PPP2PBP/2KR4 w - - 0 19",
    "3rr1k1/pp2bppp/1qp1n1b1/3n4/2BP4/P4NNP/1P1B1PP1/2RQR1K1 w - - 0 19",
    "4rbk1/2pb1qpp/p2p1p2/3P4/n1NQNB2/RP1P1P1P/6P1/6K1 b - - 0 26",
    "2rr2k1/pp2Bnq1/4R1p1/5p1p/B2P1P2/2P5/P5P1/4Q1K1 w - - 0 33",
    "8/8/8/3K1P2/2p4p/k2p3P/3Br3/1R6 w - - 0 67",
};

// Ten seconds a position, the iterations printed from the sixth; the
// depth each reached and the nodes over the nominal ten seconds averaged.
void bench() {
    int depth_sum = 0;
    int64_t nps_sum = 0;
    int final_score = 0;  // carried over when a position's first iteration is stopped
    for (const char* fen : bench_positions) {
        printf("position   %s\n", fen);
        setup_fen(fen);
        search_request r = engine_request();
        r.lines = 1;
        r.style = deepening::bench;
        r.carry_score = final_score;
        r.timed = true;
        r.hard_deadline = get_ms() + 10000;
        const search_result res = search_or_quit(r);
        final_score = res.score;
        depth_sum += res.iterations;
        nps_sum += res.nodes / 10;
    }
    printf("Averages: \n");
    printf("  depth: %d.%02d \n", depth_sum / bench_count, (100 / bench_count) * (depth_sum % bench_count));
    printf("  nps: %lld \n", (long long)(nps_sum / bench_count));
}

// velmor bench: each bench position searched to a fixed depth from a cleared
// table, so that the node total is the same on every run, machine and build.
// The last line is what distributed testers read: "N nodes M nps".
void fixed_depth_bench(int depth) {
    stdin_never_ready();  // nothing typed can stop or steer it
    int64_t total = 0;
    const uint32_t t0 = get_ms();
    for (int i = 0; i < bench_count; i++) {
        setup_fen(bench_positions[i]);
        new_game();
        search_request r = engine_request();
        r.depth = depth;
        const int saved = stdout_to_null();
        const search_result res = run_search(r);
        stdout_restore(saved);
        total += res.nodes;
        printf("position %2d  bestmove %s  nodes %lld\n", i + 1, move_text(res.best), (long long)res.nodes);
    }
    uint32_t elapsed = get_ms() - t0;
    if (elapsed == 0) elapsed = 1;
    printf("%lld nodes %lld nps\n", (long long)total, (long long)(total * 1000 / elapsed));
}
