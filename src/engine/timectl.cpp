#include <algorithm>
#include <cstdio>

#include "engine.h"

// The time a go may think: the one place a go's clock becomes deadlines.

int32_t time_left;
int32_t movestogo;
int max_depth = max_search_ply;

// A deadline stays within the reach of the 32-bit clock's differences.
inline constexpr int64_t longest_think = 1 << 30;

void standard_budget(const go_clock& clock, int64_t& soft, int64_t& hard) {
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

// The old reading's share: of time_left over movestogo, or by the game's
// phase, in 64-bit arithmetic, and never negative, so that a clock at or
// below zero allocates nothing and the search stops at its first poll.
static int64_t carried_share(bool ponder) {
    int64_t left = time_left, allocation;
    if (movestogo > 0) allocation = left / movestogo * 8 / 10;
    else if (total_ply < 40) allocation = left / 40;
    else if (total_ply < 60) allocation = left / 28;
    else if (total_ply < 80) allocation = left / 23;
    else allocation = left / 18;
    if (allocation < 0) allocation = 0;
    left -= allocation;
    if (ponder) {
        int64_t extra = left > 0 ? left / 100 : 0;
        left -= extra;
        allocation += extra;
    }
    time_left = (int32_t)left;
    return allocation;
}

void allocate_time(search_request& r, const go_clock& clock) {
    const uint32_t now = get_ms();
    if (clock.rule == clock_rule::carried) {
        const int64_t allocation = carried_share(r.ponder);
        r.timed = true;
        r.hard_deadline = now + (uint32_t)allocation;
        if (!uci_mode) {
            printf("cur_time: %u    stop_time: %u \n", now, r.hard_deadline);
            printf("Using %d.%d  secs out of %d.%d time left\n", (int)(allocation / 1000), (int)(allocation % 1000),
                   time_left / 1000, time_left % 1000);
        }
        return;
    }
    if (clock.time < 0 && clock.movetime < 0) return;  // untimed: it ends on its own limits or on stop
    int64_t soft, hard;
    standard_budget(clock, soft, hard);
    r.timed = true;
    r.hard_deadline = now + (uint32_t)hard;
    r.soft = soft < hard;
    r.soft_deadline = now + (uint32_t)soft;
    if (r.ponder) r.hit_hard_ms = hard;
}
