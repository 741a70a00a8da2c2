#include <cstdio>

#include "movegen/movegen.h"
#include "request.h"

// When a search stops: the polls of clock and input, the rules for ending
// now and for starting another iteration, and the wait of an infinite or
// pondering search. Every stop of the search is decided in this file.

search_request request;
int64_t node_limit;
int search_lines;
int64_t nodes;
int64_t next_poll;
int stop_search;
uint32_t search_start;
uint32_t last_info_time;
int search_flags;

static search_host host;
static bool quit_asked;
static bool hit_ends_settled;  // a ponder search that was hit ends once its move is settled past soft
static bool settled;

void attach_search_host(const search_host& h) { host = h; }
uint32_t search_clock() { return host.clock(); }

// Differences keep clock tests right across the 32-bit wrap.
static bool reached(uint32_t now, uint32_t deadline) { return (int32_t)(now - deadline) >= 0; }
static bool waiting() { return search_flags & (infinite_flag | ponder_flag); }

void root_move_settled(bool s) { settled = s; }

// The one rule for ending a search now (at a poll, or at the root).
static bool must_stop(uint32_t now) {
    if (node_limit && nodes >= node_limit) return true;
    if (!request.timed || waiting()) return false;
    if (reached(now, request.hard_deadline)) return true;
    return hit_ends_settled && settled && request.soft && reached(now, request.soft_deadline);
}

next_iteration after_iteration(int i, int best_score) {
    if (request.style == deepening::think && i > 3 && root_moves == 1 && in_check(side) && !waiting())
        return next_iteration::forced_reply;
    if (i + 1 > request.depth) return next_iteration::done;
    if (search_lines > 1 && root_line_count == 0) return next_iteration::done;  // no legal root move
    if (request.mate && best_score >= mate_score - (2 * request.mate - 1)) return next_iteration::done;
    if (request.soft && request.timed && !waiting() && reached(host.clock(), request.soft_deadline))
        return next_iteration::done;
    return next_iteration::start;
}

static void ponder_hit(uint32_t now) {
    if ((search_flags & ponder_flag) && request.hit_hard_ms >= 0) {
        // the move's own clock starts now; the soft deadline stays where the
        // go put it, so the time spent pondering counts
        request.hard_deadline = now + (uint32_t)request.hit_hard_ms;
        hit_ends_settled = true;
    }
    search_flags &= ~ponder_flag;
}

// One waiting line: stop, ponderhit and quit act; the engine answers the rest.
static void take_line() {
    const char* line = host.next_line();
    if (!line) return;  // refused by the engine
    if (equal_nocase(line, "stop", 4)) {
        search_flags &= ~(infinite_flag | ponder_flag);
        stop_search = 1;
    } else if (equal_nocase(line, "ponderhit", 9)) {
        ponder_hit(host.clock());
    } else if (equal_nocase(line, "quit", 4)) {
        search_flags &= ~(infinite_flag | ponder_flag);
        quit_asked = true;
        stop_search = 1;
    } else {
        host.other_line(line);
    }
}

// Nodes to the next poll: the full interval, or, for a steered search, sooner
// as the deadline nears (a short clock is not overrun by the nodes between
// two polls), and never past the node limit.
static void schedule_poll(uint32_t now) {
    if (!request.steer_polls) {
        next_poll = (nodes | poll_mask) + 1;
        return;
    }
    int64_t d = poll_mask + 1;
    if (request.timed && !waiting()) {
        const int32_t ms = (int32_t)(request.hard_deadline - now);
        if (ms < 20) d = 256;
        else if (ms < 100) d = 1024;
        if (d > poll_mask + 1) d = poll_mask + 1;
    }
    if (node_limit && node_limit - nodes < d) d = node_limit - nodes;
    next_poll = nodes + (d > 0 ? d : 0);
}

static void print_progress() {
    if (!request.uci_output) return;
    uint32_t elapsed = host.clock() - search_start;
    if (elapsed == 0) elapsed = 1;
    printf("info nodes %lld nps %lld\n", (long long)nodes, (long long)(nodes / elapsed * 1000));
}

void poll_search() {
    // Once stopped, the unwinding search may pass this count again; reading
    // on would swallow the lines sent after the stop.
    if (stop_search) return;
    const uint32_t now = host.clock();
    if (host.line_waiting(0)) take_line();
    if (must_stop(now)) stop_search = 1;
    schedule_poll(now);
    if (now - last_info_time > 5000) {
        last_info_time = now;
        print_progress();
    }
}

void begin_search(const search_request& r) {
    request = r;
    node_limit = r.nodes;
    if (r.level.nodes && (!node_limit || r.level.nodes < node_limit)) node_limit = r.level.nodes;
    search_lines = r.lines > r.level.lines ? r.lines : r.level.lines;
    if (search_lines < 1) search_lines = 1;
    search_flags = (r.infinite ? infinite_flag : 0) | (r.ponder ? ponder_flag : 0);
    quit_asked = false;
    hit_ends_settled = false;
    settled = false;
    schedule_poll(host.clock());
}

bool quit_arrived() { return quit_asked; }
const search_request& current_request() { return request; }

search_result think(const search_request& r) {
    reset_search();
    begin_search(r);
    int final_score = 0;
    const int iterations = deepen(final_score);
    search_result res;
    final_moves(res.best, res.ponder);
    res.score = final_score;
    res.iterations = iterations;
    res.nodes = nodes;
    res.quit = quit_asked;
    return res;
}

// A finished infinite or unhit ponder search answers only when told.
static void wait_until_told() {
    while (waiting())
        if (host.line_waiting(-1)) take_line();
}

search_result run_search(const search_request& r) {
    search_result res = think(r);
    wait_until_told();
    res.quit = quit_asked;
    return res;
}

bool hold_answer(const search_request& r) {
    begin_search(r);
    wait_until_told();
    return quit_asked;
}
