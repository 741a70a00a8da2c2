#include <cstdio>

#include "engine.h"

int main() {
    printf("\n\t %s %s \n\n", engine_name, engine_version);
    setvbuf(stdout, nullptr, _IONBF, 0);
    init_engine();
    for (;;) {
        read_line(input_line, input_line_size);
        dispatch_command(input_line);
    }
}
