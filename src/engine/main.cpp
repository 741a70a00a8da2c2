#include <cstdio>
#include <cstring>

#include "engine.h"

static void usage() {
    printf(
        "%s %s: a UCI chess engine. Start it from a chess GUI or a tournament runner as a UCI engine;\n"
        "at a console, type uci, then position and go, or the diagnostic commands (board, explain,\n"
        "moves, perft N, think N, bench, ...) and quit. man velmor lists them all.\n"
        "\n"
        "  velmor            the engine, reading commands from standard input\n"
        "  velmor bench [D]  a search of the built-in positions to depth D, 1 to %d (%d when not\n"
        "                    given); the last line is \"N nodes M nps\", N the same on every run\n"
        "  velmor --version  the name and version\n"
        "  velmor --help     this text\n",
        engine_name, engine_version, max_bench_depth, fixed_bench_depth);
}

// A bench depth: digits alone, 1 to max_bench_depth.
static bool bench_depth(const char* text, int& depth) {
    int d = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9' || d > max_bench_depth) return false;
        d = d * 10 + (*p - '0');
    }
    if (!*text || d < 1 || d > max_bench_depth) return false;
    depth = d;
    return true;
}

int main(int argc, char** argv) {
    setup_stdio();
    // every other argument is ignored
    if (argc > 1 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        usage();
        return 0;
    }
    if (argc > 1 && !strcmp(argv[1], "--version")) {
        printf("%s %s\n", engine_name, engine_version);
        return 0;
    }
    const bool bench_run = argc > 1 && !strcmp(argv[1], "bench");
    int depth = fixed_bench_depth;
    if (bench_run && (argc > 3 || (argc == 3 && !bench_depth(argv[2], depth)))) {
        printf("usage: velmor bench [depth], the depth from 1 to %d (%d when not given)\n", max_bench_depth,
               fixed_bench_depth);
        return 2;
    }
    if (!bench_run) printf("\n\t %s %s \n\n", engine_name, engine_version);
    init_engine();
    if (bench_run) {
        fixed_depth_bench(depth);
        return 0;
    }
    for (;;) {
        if (read_command_line()) dispatch_command(input_line);
    }
}
