#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine.h"

char input_line[input_line_size];

// Standard input goes through a buffer of our own, so the readiness test
// sees every waiting line, also those a read has already pulled in.
static char in_buf[1 << 16];
static int in_pos, in_len;
static bool in_eof;

static void input_fill() {
    if (in_pos > 0) {
        memmove(in_buf, in_buf + in_pos, (size_t)(in_len - in_pos));
        in_len -= in_pos;
        in_pos = 0;
    }
    if (in_len == (int)sizeof in_buf) return;
    int n = stdin_read(in_buf + in_len, (int)sizeof in_buf - in_len);
    if (n <= 0) in_eof = true;
    else in_len += (int)n;
}

// A full buffer without a line end counts as a line, because input_fill cannot add to it until
// read_line takes bytes out.
static bool input_has_line() {
    return in_eof || memchr(in_buf + in_pos, '\n', (size_t)(in_len - in_pos)) != nullptr ||
           (in_pos == 0 && in_len == (int)sizeof in_buf);
}

int input_ready(int timeout_ms) {
    if (input_has_line()) return 1;
    if (!stdin_wait(timeout_ms)) return 0;
    input_fill();
    return input_has_line();
}

static int input_getc() {
    if (in_pos == in_len) {
        if (in_eof) return EOF;
        input_fill();
        if (in_pos == in_len) return EOF;
    }
    // The cast keeps a 0xff byte distinct from EOF.
    return (unsigned char)in_buf[in_pos++];
}

int read_line(char* buffer, int size) {
    int n = 0;
    bool too_long = false;
    for (;;) {
        int c = input_getc();
        if (c == EOF) exit(1);
        if (c == '\n') break;
        if (n < size - 1) buffer[n++] = (char)c;
        else too_long = true;
    }
    if (too_long) n = 0;
    buffer[n] = '\0';
    return too_long ? -1 : n;
}

bool read_command_line() {
    if (read_line(input_line, input_line_size) >= 0) return true;
    printf("%sError, line longer than %d characters ignored\n", reply_prefix(), input_line_size - 1);
    return false;
}

// ---- the search's input: what it reads at its polls ----

static bool search_line_waiting(int timeout_ms) { return input_ready(timeout_ms); }

static const char* search_next_line() { return read_command_line() ? input_line : nullptr; }

// A line a search does not act on: a standard client's isready is answered
// at once, the search going on; anything else is unexpected.
static void search_other_line(const char* line) {
    if (full_uci && equal_nocase(line, "isready")) printf("readyok\n");
    else printf("%sUnexpected command: %s\n", reply_prefix(), line);
}

void attach_search_input() { attach_search_host({get_ms, search_line_waiting, search_next_line, search_other_line}); }
