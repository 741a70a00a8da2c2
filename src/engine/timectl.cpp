#include <cstdio>
#include <cstdlib>

#include "engine.h"

// Time allocation, and the poll of clock and input during a search.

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
    if (equal_nocase(input_line, "stop", 4)) {
        search_flags &= ~(infinite_flag | ponder_flag);
        return 1;
    }
    if (equal_nocase(input_line, "ponderhit", 9)) {
        search_flags &= ~ponder_flag;
        return 0;
    }
    if (equal_nocase(input_line, "quit", 4)) {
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
