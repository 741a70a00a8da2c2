#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine.h"

int64_t nodes;
int stop_search;
uint32_t stop_time;
uint32_t search_start;
uint32_t last_info_time;
int search_flags;
int32_t time_left;
int32_t movestogo;
int uci_mode;
char input_line[input_line_size];

uint32_t get_ms() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return (uint32_t)((uint64_t)tv.tv_sec * 1000 + (uint64_t)tv.tv_usec / 1000);
}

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
    ssize_t n;
    do n = read(0, in_buf + in_len, sizeof in_buf - (size_t)in_len);
    while (n < 0 && errno == EINTR);
    if (n <= 0) in_eof = true;
    else in_len += (int)n;
}

static bool input_has_line() {
    return in_eof || memchr(in_buf + in_pos, '\n', (size_t)(in_len - in_pos)) != nullptr ||
           (in_pos == 0 && in_len == (int)sizeof in_buf);
}

int input_ready(int timeout_ms) {
    if (input_has_line()) return 1;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(0, &set);
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    int r = select(1, &set, nullptr, nullptr, timeout_ms < 0 ? nullptr : &tv);
    if (r <= 0) return 0;
    input_fill();
    return input_has_line();
}

static int input_getc() {
    if (in_pos == in_len) {
        if (in_eof) return EOF;
        input_fill();
        if (in_pos == in_len) return EOF;
    }
    return (unsigned char)in_buf[in_pos++];
}

int read_line(char* buffer, int size) {
    int n = 0;
    for (;;) {
        int c = input_getc();
        if (c == EOF) exit(1);
        if (c == '\n') break;
        if (n < size - 1) buffer[n++] = (char)c;
    }
    buffer[n] = '\0';
    return n;
}

void allocate_time() {
    // 64-bit arithmetic and no negative shares: a clock at or below zero
    // allocates nothing, so the search stops at its first poll.
    int64_t left = time_left, allocation;
    if (movestogo > 0) allocation = left / movestogo * 8 / 10;
    else if (total_ply < 40) allocation = left / 40;
    else if (total_ply < 60) allocation = left / 28;
    else if (total_ply < 80) allocation = left / 23;
    else allocation = left / 18;
    if (allocation < 0) allocation = 0;
    left -= allocation;
    if (search_flags & ponder_flag) {
        int64_t extra = left > 0 ? left / 100 : 0;
        left -= extra;
        allocation += extra;
    }
    time_left = (int32_t)left;
    uint32_t cur_time = get_ms();
    stop_time = cur_time + (uint32_t)allocation;
    if (!uci_mode) {
        printf("cur_time: %u    stop_time: %u \n", cur_time, stop_time);
        printf("Using %d.%d  secs out of %d.%d time left\n", (int)(allocation / 1000), (int)(allocation % 1000),
               time_left / 1000, time_left % 1000);
    }
}

void poll_search() {
    // Once stopped, the unwinding search may pass this node count again;
    // reading on would swallow the lines sent after the stop.
    if (stop_search) return;
    uint32_t now = get_ms();
    if (input_ready() && handle_search_input()) stop_search = 1;
    // differences keep both tests right across the 32-bit wrap of the clock
    if (!(search_flags & (infinite_flag | ponder_flag)) && (int32_t)(now - stop_time) >= 0) stop_search = 1;
    if (now - last_info_time > 5000) {
        last_info_time = now;
        print_nodes_info();
    }
}

int handle_search_input() {
    read_line(input_line, input_line_size);
    if (strncasecmp(input_line, "stop", 4) == 0) {
        search_flags &= ~(infinite_flag | ponder_flag);
        return 1;
    }
    if (strncasecmp(input_line, "ponderhit", 9) == 0) {
        search_flags &= ~ponder_flag;
        return 0;
    }
    if (strncasecmp(input_line, "quit", 4) == 0) {
        printf("Quitting during think, bye\n");
        exit(0);
    }
    printf("Unexpected command: %s\n", input_line);
    return 0;
}

void print_nodes_info() {
    if (!uci_mode) return;
    uint32_t elapsed = get_ms() - search_start;
    if (elapsed == 0) elapsed = 1;
    printf("info nodes %lld nps %lld\n", (long long)nodes, (long long)(nodes / elapsed * 1000));
}
