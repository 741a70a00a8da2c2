/*
 * Prints the banner, initialises the engine, then dispatches input lines until something exits.
 */
#include <cstdio>

#include "engine.h"

int main() {
    setup_stdio();
    printf("\n\t %s %s \n\n", engine_name, engine_version);
    init_engine();
    for (;;) {
        read_line(input_line, input_line_size);
        dispatch_command(input_line);
    }
}
