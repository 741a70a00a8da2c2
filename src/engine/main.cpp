#include <cstdio>
#include <cstring>

#include "engine.h"

static void usage() {
    printf(
        "%s %s: a UCI chess engine. Start it from a chess GUI or a tournament runner as a UCI engine;\n"
        "at a console, type uci, then position and go, or the diagnostic commands (board, eval,\n"
        "moves, perft N, think N, bench, ...) and quit. man velmor lists them all.\n"
        "\n"
        "  velmor            the engine, reading commands from standard input\n"
        "  velmor bench [D]  a search of the built-in positions to depth D (%d); the last line is\n"
        "                    \"N nodes M nps\", N the same on every run\n"
        "  velmor --version  the name and version\n"
        "  velmor --help     this text\n",
        engine_name, engine_version, fixed_bench_depth);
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
    if (!bench_run) printf("\n\t %s %s \n\n", engine_name, engine_version);
    init_engine();
    if (bench_run) {
        // a depth after bench (1 to 20) for a quicker or a deeper count
        const int depth = argc > 2 ? read_int(argv[2]) : 0;
        fixed_depth_bench(depth >= 1 && depth <= 20 ? depth : fixed_bench_depth);
        return 0;
    }
    for (;;) {
        read_line(input_line, input_line_size);
        dispatch_command(input_line);
    }
}
