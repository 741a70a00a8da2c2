#include <algorithm>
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

// ---- a standalone go's clock (Full UCI) ----

// The budget of the last standalone go, kept for a ponder search to start
// at ponderhit; hard_ms < 0 when that go had no clock.
static int64_t soft_ms, hard_ms = -1;

static void start_full_uci_clock(uint32_t now) {
    stop_time = now + (uint32_t)hard_ms;
    limits.soft_time = now + (uint32_t)soft_ms;
    limits.soft = soft_ms < hard_ms;
}

// A deadline stays within the reach of the 32-bit clock's differences.
inline constexpr int64_t longest_think = 1 << 30;

void full_uci_budget(const go_clock& clock, int64_t& soft, int64_t& hard) {
    if (clock.movetime >= 0) {
        soft = hard = std::clamp<int64_t>(clock.movetime - move_overhead, 0, longest_think);
        return;
    }
    const int64_t left = std::clamp<int64_t>(clock.time - 2 * (int64_t)move_overhead, 0, longest_think);
    const int moves = clock.movestogo > 0 ? std::min(clock.movestogo, 25) : 25;
    const int64_t cap = moves == 1 ? left * 3 / 4 : left / 2;
    const int64_t share = std::min(left / moves + clock.inc * 3 / 4, cap);
    soft = share * 6 / 10;  // an iteration begun later would seldom end within the share
    hard = std::min(share * 3, cap);
}

// Nodes to the next poll of a timed standalone search: sooner as its end nears,
// so that a short clock is not overrun by the nodes between two polls.
static int64_t poll_distance(uint32_t now) {
    const int32_t ms = (int32_t)(stop_time - now);
    const int64_t d = ms < 20 ? 256 : ms < 100 ? 1024 : poll_mask + 1;
    return d < poll_mask + 1 ? d : poll_mask + 1;
}

// The nodes to the next poll of a steered search: the clock's distance, or
// what is left of the node limit when that is less.
static int64_t next_poll_distance(uint32_t now) {
    int64_t d = search_flags & (infinite_flag | ponder_flag | untimed_flag) ? poll_mask + 1 : poll_distance(now);
    if (limits.nodes && limits.nodes - searched_nodes() < d) d = limits.nodes - searched_nodes();
    return d;
}

// The counter moved on with its bias, so that it reaches the next multiple
// of the interval after d nodes: at a poll it stands on one.
static void poll_again_after(int64_t d) {
    if (d < 1 || d > poll_mask) return;
    nodes += poll_mask + 1 - d;
    limits.node_bias += poll_mask + 1 - d;
}

void steer_first_poll() {
    limits.node_bias = nodes = 0;
    poll_again_after(next_poll_distance(get_ms()));
}

void allocate_full_uci_time(const go_clock& clock) {
    if (clock.time < 0 && clock.movetime < 0) {
        hard_ms = -1;
        search_flags |= untimed_flag;
        return;
    }
    full_uci_budget(clock, soft_ms, hard_ms);
    start_full_uci_clock(get_ms());
}

void poll_search() {
    // Once stopped, the unwinding search may pass this node count again;
    // reading on would swallow the lines sent after the stop.
    if (stop_search) return;
    uint32_t now = get_ms();
    if (input_ready() && handle_search_input()) stop_search = 1;
    // differences keep both tests right across the 32-bit wrap of the clock
    if (!(search_flags & (infinite_flag | ponder_flag | untimed_flag)) && (int32_t)(now - stop_time) >= 0)
        stop_search = 1;
    if (limits.nodes && searched_nodes() >= limits.nodes) stop_search = 1;
    if (limits.steer_polls && !stop_search) poll_again_after(next_poll_distance(now));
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
        // a standard client's clock for the move starts now
        if (full_uci && (search_flags & ponder_flag) && hard_ms >= 0) start_full_uci_clock(get_ms());
        search_flags &= ~ponder_flag;
        return 0;
    }
    if (equal_nocase(input_line, "quit", 4)) {
        printf("Quitting during think, bye\n");
        exit(0);
    }
    if (full_uci && equal_nocase(input_line, "isready")) {
        printf("readyok\n");  // the search goes on
        return 0;
    }
    printf("%sUnexpected command: %s\n", reply_prefix(), input_line);
    return 0;
}

void print_nodes_info() {
    if (!uci_mode) return;
    uint32_t elapsed = get_ms() - search_start;
    if (elapsed == 0) elapsed = 1;
    const int64_t n = searched_nodes();
    printf("info nodes %lld nps %lld\n", (long long)n, (long long)(n / elapsed * 1000));
}
